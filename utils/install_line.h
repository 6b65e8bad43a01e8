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

// Prefixes match byte for byte at the very start, case-sensitive, in the
// order above; the rest may be empty.
InstallLine ParseInstallLine(std::string_view line);

// Resolves a path line against the installation folder: absolute lines
// (drive letter form, or a leading separator, which takes the folder's drive)
// stand as written; relative ones are appended to the folder component by
// component ("." dropped, ".." steps back but never over the drive). Every
// "/" becomes "\". A result ending in "\" names a directory.
std::string ResolveInstallPath(std::string_view installDir, std::string_view pathLine);

inline bool NamesDirectory(std::string_view resolved) {
  return !resolved.empty() && resolved.back() == '\\';
}

}  // namespace VnUtils
