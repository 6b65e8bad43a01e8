#include "base/path_rules.h"

#include <vector>

#include "base/text.h"

namespace VnUtils {

namespace {

template <typename Char>
bool IsDriveLetter(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename Char>
std::size_t RootLengthOf(std::basic_string_view<Char> path) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share: up to the separator after the share name.
    std::size_t i = 2;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;  // server
    if (i < path.size()) ++i;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;  // share
    return i;
  }
  if (!path.empty() && IsPathSeparator(path[0])) return 1;
  return 0;
}

template <typename Char>
bool IsFullPathOf(std::basic_string_view<Char> path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':') return IsPathSeparator(path[2]);
  if (path.size() < 2 || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1])) return false;
  const std::size_t root = RootLengthOf(path);
  const auto server = path.substr(2, root - 2);
  // Both names present: "\\server\share", never "\\server" or "\\\share".
  std::size_t cut = 0;
  while (cut < server.size() && !IsPathSeparator(server[cut])) ++cut;
  return cut > 0 && cut + 1 < server.size();
}

template <typename Char>
std::basic_string_view<Char> WindowsNameOf(std::basic_string_view<Char> name, bool last) {
  if (last) {
    while (!name.empty() && (name.back() == Char('.') || name.back() == Char(' '))) {
      name.remove_suffix(1);
    }
  } else if (name.size() >= 2 && name.back() == Char('.') && name[name.size() - 2] != Char('.')) {
    name.remove_suffix(1);
  }
  return name;
}

template <typename Char>
std::optional<std::basic_string<Char>> Normalize(std::basic_string_view<Char> path) {
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;
  if (!IsFullPathOf(path)) return std::nullopt;
  const std::size_t rootLength = RootLengthOf(path);
  String out;
  if (IsPathSeparator(path[0])) {
    out.append(2, Char('\\'));
    for (Char c : path.substr(2, rootLength - 2))
      out.push_back(IsPathSeparator(c) ? Char('\\') : c);
  } else {
    out.append(path.substr(0, 2));
  }
  out.push_back(Char('\\'));

  std::vector<View> names;
  const View rest = path.substr(rootLength);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !IsPathSeparator(rest[i])) continue;
    const View name = rest.substr(start, i - start);
    start = i + 1;
    if (name.empty() || (name.size() == 1 && name[0] == Char('.'))) continue;
    if (name.size() == 2 && name[0] == Char('.') && name[1] == Char('.')) {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  const bool trailingSeparator = !rest.empty() && IsPathSeparator(rest.back());
  for (std::size_t n = 0; n < names.size(); ++n) {
    const View name = WindowsNameOf(names[n], n + 1 == names.size() && !trailingSeparator);
    if (name.empty()) continue;
    out.append(name);
    out.push_back(Char('\\'));
  }
  // The root keeps its separator; a name keeps one only when it had one.
  if (!trailingSeparator && out.size() > rootLength + 1 && out.back() == Char('\\')) out.pop_back();
  return out;
}

}  // namespace

std::size_t RootLength(std::string_view path) { return RootLengthOf(path); }

std::expected<std::string_view, Failure> FolderPart(std::string_view path) {
  const std::size_t root = RootLength(path);
  if (path.size() <= root) return std::unexpected(Failure{});
  for (std::size_t i = path.size(); i > root; --i) {
    if (IsPathSeparator(path[i - 1])) return path.substr(0, i - 1);
  }
  return path.substr(0, root);
}

std::string_view FileName(std::string_view path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::expected<std::string, Failure> NameFromParentFolder(std::string_view path) {
  auto folder = FolderPart(path);
  if (!folder) return std::unexpected(Failure{});
  auto parent = FolderPart(*folder);
  if (!parent || FileName(path).empty()) return std::unexpected(Failure{});
  std::string_view name = path.substr(parent->size());
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  // Nothing but the file name left: path sat in a root.
  if (name.size() == FileName(path).size()) return std::unexpected(Failure{});
  return std::string(name);
}

bool IsFullPath(std::string_view path) { return IsFullPathOf(path); }

bool IsConfigurationFile(std::string_view path) {
  constexpr std::string_view kSuffix = ".toml";
  return path.size() >= kSuffix.size() &&
         EqualsIgnoreAsciiCase(path.substr(path.size() - kSuffix.size()), kSuffix);
}

std::string_view WindowsName(std::string_view name, bool last) {
  return WindowsNameOf(name, last);
}

std::optional<std::string> NormalizeFullPath(std::string_view path) { return Normalize(path); }
std::optional<std::u16string> NormalizeFullPath(std::u16string_view path) {
  return Normalize(path);
}

bool IsRootFolder(std::string_view path) {
  if (RootLength(path) >= path.size()) return true;
  auto normal = NormalizeFullPath(path);
  if (!normal) return false;
  while (!normal->empty() && normal->back() == '\\') normal->pop_back();
  return RootLength(*normal) >= normal->size();
}

}  // namespace VnUtils
