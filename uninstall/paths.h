// Path helpers shared by the two stages. Both "\" and "/" separate.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "utils/utils.h"

namespace VnUninstall {

// The folder that holds path: the text before its last separator, or the
// root itself when no separator follows the root (C:\x.exe gives C:\).
// Failure when path is no longer than its root (C:\, \\server\share, "").
std::expected<std::string_view, VnUtils::Failure> FolderPart(std::string_view path);

// The text after the last "\", "/" or ":"; empty when path ends in one.
std::string_view FileName(std::string_view path);

// path named from the folder above the one that holds it: "Vorn1A\x.exe"
// for "C:\Temp\Vorn1A\x.exe" (and for "C:\Vorn1A\x.exe"). Failure when
// path has no such folder or names no file.
std::expected<std::string, VnUtils::Failure> NameFromParentFolder(std::string_view path);

// The running executable's full path, however long; failure when Windows
// cannot give it whole.
std::expected<std::string, VnUtils::Failure> OwnPath();

}  // namespace VnUninstall
