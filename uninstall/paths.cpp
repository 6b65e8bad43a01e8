/*
 * Cuts Windows paths into folder and file name by their text alone, and asks Windows for the path
 * of the running program. RootLength marks the part of a path that may not be cut; FolderPart
 * builds on it, and NameFromParentFolder applies FolderPart twice. The string_view results point
 * into the caller's path, so that text must outlive them.
 */
#include "uninstall/paths.h"

#include <vector>

#include "platform/windows.h"
#include "utils/text.h"

namespace VnUninstall {

namespace {

using VnUtils::IsPathSeparator;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    // C:\x has a root of 3 characters, C:x one of 2.
    return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share: up to the separator after the share name.
    std::size_t i = 2;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;  // server
    // Steps over the separator between server and share. For \\server alone there is none, and the
    // whole text is the root.
    if (i < path.size()) ++i;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;  // share
    return i;
  }
  if (!path.empty() && IsPathSeparator(path[0])) return 1;
  return 0;
}

}  // namespace

std::expected<std::string_view, VnUtils::Failure> FolderPart(std::string_view path) {
  const std::size_t root = RootLength(path);
  if (path.size() <= root) return std::unexpected(VnUtils::Failure{});
  // The search stops short of the root, so its own separator is never cut off. C:\Temp\x.exe has a
  // root of 3 and is cut at index 7, giving C:\Temp; C:\x.exe finds no separator after the root
  // and falls through to C:\.
  for (std::size_t i = path.size(); i > root; --i) {
    if (IsPathSeparator(path[i - 1])) return path.substr(0, i - 1);
  }
  return path.substr(0, root);
}

std::string_view FileName(std::string_view path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::expected<std::string, VnUtils::Failure> NameFromParentFolder(std::string_view path) {
  auto folder = FolderPart(path);
  if (!folder) return std::unexpected(VnUtils::Failure{});
  auto parent = FolderPart(*folder);
  if (!parent || FileName(path).empty()) return std::unexpected(VnUtils::Failure{});
  std::string_view name = path.substr(parent->size());
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  // Nothing but the file name left: path sat in a root.
  if (name.size() == FileName(path).size()) return std::unexpected(VnUtils::Failure{});
  return std::string(name);
}

std::expected<std::string, VnUtils::Failure> OwnPath() {
  // Grow the buffer until the whole path fits: a path cut at MAX_PATH would
  // name another folder as the installation folder.
  std::vector<char16_t> buffer(260);
  for (;;) {
    const auto size = static_cast<platform::DWORD>(buffer.size());
    const platform::DWORD n = platform::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) return std::unexpected(VnUtils::Failure{});
    // A cut path makes GetModuleFileNameW return the full buffer size, so only n < size proves
    // that the path is whole.
    if (n < size) return VnUtils::Utf16ToUtf8(std::u16string_view(buffer.data(), n));
    // Doubling from 260 reaches 66560 as the last size tried, and the loop ends there with a
    // failure.
    if (buffer.size() >= 32768 * 2) return std::unexpected(VnUtils::Failure{});
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace VnUninstall
