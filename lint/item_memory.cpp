/*
 * Remembers which items the lines named and which of them the installed tree holds, as byte keys
 * in hash tables over one arena. Lines and tree entries must both get their keys from ItemKey,
 * because lookups compare bytes. MarkListed sets flags that are read later through Tree().
 */
#include "lint/item_memory.h"

#include <algorithm>

namespace VnLint {

ItemMemory::ItemMemory(std::string_view installDir) : installKey_(MakePathKey(installDir)) {}

PathKey ItemMemory::ItemKey(PathKey path) const {
  if (!IsBelow(path.text, installKey_.text)) return path;
  // The installation folder's part is the same on every line.
  const std::string& folder = installKey_.text;
  // For a folder "C:\APP" all six bytes go; for a root "C:\" its backslash stays. Either way the
  // marker is followed by "\".
  path.text.replace(0, folder.size() - (folder.ends_with('\\') ? 1 : 0), 1, kInsideFolder);
  path.root = 1;
  return path;
}

std::optional<std::size_t> ItemMemory::Remember(std::string_view key, std::size_t rootLength,
                                                bool holders, std::size_t line) {
  if (auto first = items_.Insert(HashOf(key), key, line)) return first;
  if (!holders) return std::nullopt;
  // Every prefix ending before a "\" holds the item. Taken from the longest:
  // once one is known, the shorter ones were recorded with it.
  const std::size_t offset = arena_.Bytes() - std::min(arena_.Bytes(), key.size());
  // A key that Insert stored is the arena's tail. One refused for its length was never appended,
  // so prefixes taken at this offset would be other text.
  if (arena_.At(offset, key.size()) != key) return std::nullopt;  // too much to record
  prefixes_.clear();
  std::uint64_t prefix = kHashStart;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // The hash is noted before the "\" is mixed in, so it covers exactly i bytes. After a one-byte
    // marker and root length 1, "\BIN\A.EXE" gives prefixes of 1 and 5 bytes.
    if (key[i] == '\\' && i >= rootLength) prefixes_.emplace_back(i, prefix);
    prefix = HashStep(prefix, key[i]);
  }
  for (auto it = prefixes_.rbegin(); it != prefixes_.rend(); ++it) {
    if (holders_.InsertStored(it->second, offset, it->first, line)) break;
  }
  return std::nullopt;
}

bool ItemMemory::Named(std::string_view key) const {
  return items_.Find(HashOf(key), key).has_value();
}

std::optional<std::size_t> ItemMemory::HolderOf(std::string_view key) const {
  return holders_.Find(HashOf(key), key);
}

void ItemMemory::SetTree(std::vector<TreeEntry> entries) {
  // Of entries with equal keys the first in this order stays, whatever order they were given in.
  std::sort(entries.begin(), entries.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
  for (TreeEntry& entry : entries) {
    const PathKey key = ItemKey(MakePathKey(installKey_.text + "\\" + entry.path));
    if (key.text.empty() || key.text.front() != kInsideFolder) continue;
    // Places count from 1 because 0 marks a free slot; MarkListed takes the 1 off again.
    const auto present = treeKeys_.Insert(HashOf(key.text), key.text, tree_.size() + 1);
    if (present) continue;
    std::replace(entry.path.begin(), entry.path.end(), '\\', '/');
    tree_.push_back(TreeItem{std::move(entry.path), entry.folder});
  }
}

bool ItemMemory::MarkListed(std::string_view key) {
  const auto at = treeKeys_.Find(HashOf(key), key);
  if (!at) return false;
  tree_[*at - 1].listed = true;
  return true;
}

}  // namespace VnLint
