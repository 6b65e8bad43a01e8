/*
 * Turns a path into an upper-cased comparison text plus the length of its root, and tests by whole
 * names whether one such text lies under another.
 */
#include "lint/path_key.h"

#include <algorithm>

#include "base/path_rules.h"
#include "base/windows_case.h"

namespace VnLint {

PathKey MakePathKey(std::string_view path) {
  PathKey key;
  if (auto normal = VnBase::ComparableFullPath(path)) {
    key.text = std::move(*normal);
    key.root = VnBase::RootLength(key.text);
    // "\\server\share\" has its root before the last separator; "C:\" keeps it.
    while (key.text.size() > key.root && key.text.back() == '\\') key.text.pop_back();
  } else {
    key.text = path;
    std::replace(key.text.begin(), key.text.end(), '/', '\\');
  }
  key.text = VnBase::WindowsUppercase(key.text);
  return key;
}

bool IsBelow(std::string_view inner, std::string_view folder) {
  if (inner.size() <= folder.size() || !inner.starts_with(folder)) return false;
  // The separator test keeps "C:\AB" from counting as below "C:\A"; a folder that is a root, such
  // as "C:\", already ends in one.
  return folder.ends_with('\\') || inner[folder.size()] == '\\';
}

}  // namespace VnLint
