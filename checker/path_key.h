// Paths as Windows compares them, for telling when two lines name one item.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace VnCheck {

// Appends to out the path Windows would act on, in a form where equal texts
// mean one item: "/" as "\", ASCII letters upper-cased, repeated separators
// collapsed, "." dropped, ".." taking the name before it back (never above
// the root), and trailing dots and spaces trimmed from each name, as Win32
// path parsing does; no trailing separator. The root stays first: "C:\",
// "C:" (a drive's current folder), "\\SERVER\SHARE" or "\". Returns the
// length of that root in out (counted from where out was), so a result no
// longer than it names a root.
std::size_t AppendComparablePath(std::string_view path, std::string& out);

inline std::string ComparablePath(std::string_view path) {
  std::string out;
  AppendComparablePath(path, out);
  return out;
}

// True when inner lies below folder, both comparable paths.
bool IsBelow(std::string_view inner, std::string_view folder);

// The names Windows reserves for devices, in any case and with any
// extension: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9.
bool IsReservedName(std::string_view name);

// A name Windows changes before using it: one ending in a dot or a space
// ("." and ".." are names of their own).
bool IsTrimmedName(std::string_view name);

}  // namespace VnCheck
