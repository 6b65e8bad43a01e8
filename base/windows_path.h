// The form in which a path goes to Windows.
//
// Windows refuses a path of MAX_PATH (260) UTF-16 units or more in its file
// functions, with ERROR_PATH_NOT_FOUND, unless the program declares itself
// long-path aware (this one carries no manifest) or the path is in its
// extended form. Since "path not found" counts as "already gone" for a
// deletion, a deep file would silently stay; so every path the logic hands
// to Windows goes through here.
#pragma once

#include <string>
#include <string_view>

namespace VnBase {

inline constexpr std::size_t kMaxPath = 260;

// path as NUL-free UTF-16 for a Windows file call. Shorter than kMaxPath
// units: unchanged. Longer: the full path as Windows would read its short
// form (NormalizeFullPath in base/path_rules.h), after "\\?\" for a drive
// path or "\\?\UNC\" for "\\server\share\...", so that it names exactly the
// item its short form would name on a system without the limit. A path
// already in a "\\?\" or "\\.\" form goes unchanged but for a "/" ending it,
// which becomes "\\"; one that is not full goes unchanged (Windows then
// answers as it would have anyway).
std::u16string ToWindowsPath(std::string_view path);

}  // namespace VnBase
