// The grammar of one install.lst line and the resolution of path lines.
#pragma once

#include <string>
#include <string_view>

namespace VnUtils {

enum class LineKind {
  MachinePath,      // "PATH:"
  UserPath,         // "USERPATH:"
  MachineKey,       // "HKLM:"
  UserKey,          // "HKCU:"
  MachineVariable,  // "ENV:"
  UserVariable,     // "USERENV:"
  FileOrDirectory,  // no prefix
};

struct InstallLine {
  bool user = false;  // began with "__user/" (removed once)
  LineKind kind = LineKind::FileOrDirectory;
  std::string_view rest;  // after the prefixes; a view into the line
};

struct LinePrefix {
  std::string_view text;
  LineKind kind;
};

// In the order they are tried: "USERPATH:" can never be taken for "PATH:"
// since matching is at the very start.
inline constexpr LinePrefix kLinePrefixes[] = {
    {"PATH:", LineKind::MachinePath},    {"USERPATH:", LineKind::UserPath},
    {"HKLM:", LineKind::MachineKey},     {"HKCU:", LineKind::UserKey},
    {"ENV:", LineKind::MachineVariable}, {"USERENV:", LineKind::UserVariable},
};

// A line that begins with it is handled only where user entries are.
inline constexpr std::string_view kUserPrefix = "__user/";

// The install list of an installation folder: the folder's text as it is,
// then "\install.lst" (a folder ending in "\" gives a doubled one, which
// Windows takes).
inline std::string InstallListPath(std::string_view installDir) {
  return std::string(installDir) + "\\install.lst";
}

// A line holding a NUL names no item, whatever its kind: Windows reads a name
// only up to the NUL, which would name another item than the line does.
inline bool NamesNoItem(std::string_view line) { return line.find('\0') != std::string_view::npos; }

// Prefixes match byte for byte at the very start, case-sensitive, in the
// order above; the rest may be empty.
InstallLine ParseInstallLine(std::string_view line);

// Resolves a path line against the installation folder.
// Absolute lines (second character ':', or a leading separator) stand as
// written, slashes included; one with a leading separator is put on the
// folder's drive when the folder begins with "X:".
// Relative lines go after the folder (and a "\" unless it ends in one):
// each component before a separator is resolved ("." dropped, ".." takes
// the last component back unless that is "..", never the folder's drive;
// any other, empty included, appended with "\"), the text after the last
// separator is appended as it is, and every "/" of the result becomes "\".
// A result ending in "\" names a directory, so a relative line ending in
// either separator does, an absolute one only when it ends in "\".
std::string ResolveInstallPath(std::string_view installDir, std::string_view pathLine);

inline bool NamesDirectory(std::string_view resolved) {
  return !resolved.empty() && resolved.back() == '\\';
}

}  // namespace VnUtils
