/*
 * Reduces a path to one spelling that can be compared as plain text, and tests names against
 * Windows' naming rules. AppendComparablePath first writes the root, then goes through the path
 * name by name, with SkipSeparators and NameEnd moving the index, and edits out in place, so a
 * ".." can cut off a name already written. IsBelow relies on both its texts having gone through
 * that reduction.
 */
#include "checker/path_key.h"

#include "base/path_rules.h"
#include "base/text.h"

namespace VnCheck {

namespace {

using VnUtils::AsciiUpper;
using VnUtils::IsPathSeparator;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void AppendUpper(std::string& out, std::string_view text) {
  for (char c : text) out.push_back(AsciiUpper(c));
}

std::size_t SkipSeparators(std::string_view path, std::size_t i) {
  while (i < path.size() && IsPathSeparator(path[i])) ++i;
  return i;
}

std::size_t NameEnd(std::string_view path, std::size_t i) {
  while (i < path.size() && !IsPathSeparator(path[i])) ++i;
  return i;
}

}  // namespace

std::size_t AppendComparablePath(std::string_view path, std::string& out) {
  const std::size_t base = out.size();
  std::size_t i = 0;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    out.push_back(AsciiUpper(path[0]));
    out.push_back(':');
    i = 2;
    if (i < path.size() && IsPathSeparator(path[i])) out.push_back('\\');
  } else if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share: both names belong to the root.
    out += "\\\\";
    i = SkipSeparators(path, 2);
    std::size_t end = NameEnd(path, i);
    AppendUpper(out, path.substr(i, end - i));
    i = SkipSeparators(path, end);
    end = NameEnd(path, i);
    if (end > i) {
      out.push_back('\\');
      AppendUpper(out, path.substr(i, end - i));
    }
    i = end;
  } else if (!path.empty() && IsPathSeparator(path[0])) {
    out.push_back('\\');
  }
  const std::size_t root = out.size();

  for (i = SkipSeparators(path, i); i < path.size(); i = SkipSeparators(path, i)) {
    const std::size_t end = NameEnd(path, i);
    std::string_view name = path.substr(i, end - i);
    i = end;
    if (name == ".") continue;
    if (name == "..") {
      const std::size_t cut = out.rfind('\\');
      // rfind looks through all of out, so it may hit a backslash in the root or in text that
      // stood before base; such a hit counts as the start of the first name. For "C:\A" the cut is
      // 2, below the root length of 3, so ".." leaves "C:\".
      const std::size_t last = cut == std::string::npos || cut < root ? root : cut + 1;
      const bool climbing = std::string_view(out).substr(last) == "..";
      if (out.size() > root && !climbing) {
        out.resize(last > root ? last - 1 : root);
      } else if (root == base) {
        // A relative path climbing above its start keeps the climb.
        if (out.size() > base) out.push_back('\\');
        out += "..";
      }
      continue;
    }
    const std::size_t kept = name.find_last_not_of(". ");
    if (kept != std::string_view::npos) name = name.substr(0, kept + 1);
    // No second separator after "C:\", and none after a bare drive: "C:a" has to become "C:A".
    if (out.size() > base && out.back() != '\\' && out.back() != ':') out.push_back('\\');
    AppendUpper(out, name);
  }
  return root - base;
}

bool IsBelow(std::string_view inner, std::string_view folder) {
  if (inner.size() <= folder.size() || !inner.starts_with(folder)) return false;
  // The character after the prefix must be a separator, so "C:\AB" is not below "C:\A"; a root
  // such as "C:\" already ends in one.
  return folder.ends_with('\\') || inner[folder.size()] == '\\';
}

bool IsReservedName(std::string_view name) {
  // The cut is at the first dot, and spaces before it go too, so "nul .tar.gz" is tested as "NUL".
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  AppendUpper(upper, base);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

bool IsTrimmedName(std::string_view name) {
  if (name == "." || name == "..") return false;
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

}  // namespace VnCheck
