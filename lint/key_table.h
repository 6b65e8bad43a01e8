// A set of byte strings kept in one text arena, each with a number (the line
// that first named it). Open addressing, no allocation per entry, and an
// entry can be a prefix of a string already in the arena, so "everything
// above this path" costs no copies: a million-line list costs about its keys'
// bytes plus a 16-byte slot or two per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VnLint {

// FNV-1a, taken one byte at a time so the hash of every prefix of a key is
// seen on the way to the hash of the whole.
inline constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t HashStep(std::uint64_t hash, char c) {
  return (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
}
std::uint64_t HashOf(std::string_view key);

class KeyArena {
 public:
  // Stores key and returns where it starts.
  std::size_t Add(std::string_view key) {
    const std::size_t at = bytes_.size();
    bytes_.append(key);
    return at;
  }
  [[nodiscard]] std::string_view At(std::size_t offset, std::size_t length) const {
    return std::string_view(bytes_).substr(offset, length);
  }
  [[nodiscard]] std::size_t Bytes() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

class KeyTable {
 public:
  explicit KeyTable(KeyArena& arena) : arena_(arena) {}

  // The number recorded with key (whose hash is hash), if it is present.
  [[nodiscard]] std::optional<std::size_t> Find(std::uint64_t hash, std::string_view key) const;

  // Records key with number (1 or more), storing its text in the arena,
  // unless an equal key is present: then that key's number comes back and
  // nothing changes.
  std::optional<std::size_t> Insert(std::uint64_t hash, std::string_view key, std::size_t number);

  // The same for a key whose text is in the arena already, at
  // [offset, offset + length): a prefix of a key stored before.
  std::optional<std::size_t> InsertStored(std::uint64_t hash, std::size_t offset,
                                          std::size_t length, std::size_t number);

  [[nodiscard]] std::size_t Size() const { return size_; }

 private:
  // Keys beyond 4 GiB of arena, or of 4 GiB and more, are not recorded.
  struct Slot {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t hash = 0;    // the low half of the key's hash
    std::uint32_t number = 0;  // 0: a free slot
  };

  // The slot holding key, or the free slot where it would go.
  [[nodiscard]] std::size_t Probe(std::uint32_t hash, std::string_view key) const;
  std::optional<std::size_t> Place(std::uint32_t hash, std::string_view key,
                                   std::optional<std::size_t> offset, std::size_t number);
  void Grow();

  KeyArena& arena_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace VnLint
