// Paths as Windows compares them, for telling when two lines name one item.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace VnLint {

struct PathKey {
  std::string text;
  std::size_t root = 0;  // the length of the root in text; text no longer than it names a root
};

// path in a form where equal texts mean one item: a full path as Windows
// compares it (VnBase::ComparableFullPath), upper-cased through Windows'
// table (base/windows_case.h),
// without a separator after its last name. A path that is not full ("C:x",
// relative to a drive's current folder) cannot be resolved: its text, "/"
// as "\" and upper-cased, with no root.
PathKey MakePathKey(std::string_view path);

// The same key's text, and appended to out (the dry run's forms).
inline std::string ComparablePath(std::string_view path) { return MakePathKey(path).text; }

// Returns the length of the key's root.
inline std::size_t AppendComparablePath(std::string_view path, std::string& out) {
  PathKey key = MakePathKey(path);
  out += key.text;
  return key.root;
}

// True when inner lies below folder, both path keys.
bool IsBelow(std::string_view inner, std::string_view folder);

}  // namespace VnLint
