// The form in which a path goes to Windows.
//
// Every path of a file or folder call goes in its extended form ("\\?\C:\..."
// or "\\?\UNC\server\share\..."), made from the normal form Windows itself
// would make of the plain path (NormalizeFullPath in base/path_rules.h). Two
// reasons: Windows refuses a plain path of MAX_PATH (260) UTF-16 units or
// more with ERROR_PATH_NOT_FOUND unless the program declares itself long-path
// aware (this one carries no manifest), and "path not found" counts as
// "already gone" for a deletion; and a plain path whose last name is a device
// name ("aux.dll", "nul", "COM1.dat") reaches the device, not the file. The
// extended form reaches the item of that name on every Windows version.
#pragma once

#include <string>
#include <string_view>

namespace VnBase {

inline constexpr std::size_t kMaxPath = 260;

// path as NUL-free UTF-16 for a Windows file call: a full path in its
// extended form, normalised first so that it names exactly the item its
// plain form would name. A path already in a "\\?\" or "\\.\" form goes
// unchanged but for a "/" ending it, which becomes "\"; one that is not full
// goes unchanged (Windows then answers as it would have anyway).
std::u16string ToWindowsPath(std::string_view path);

// The Windows form of name in folder, a folder already in its Windows form:
// the name as a listing gave it, taken literally (a stored "a." or "nul"
// reaches its own item).
std::u16string ChildWindowsPath(std::u16string_view windowsFolder, std::u16string_view name);

}  // namespace VnBase
