// A set of byte strings kept in one text arena, each with a number (the line
// that first named it). Open addressing, no allocation per entry, and an
// entry can be a prefix of a string already in the arena, so "everything
// above this path" costs no copies: a million-line list costs about its keys'
// bytes plus two small slots per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VnCheck {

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
  explicit KeyTable(const KeyArena& arena) : arena_(arena) {}

  // The number recorded with key (whose hash is hash), if it is present.
  [[nodiscard]] std::optional<std::size_t> Find(std::uint64_t hash, std::string_view key) const;

  // Records the arena's text at [offset, offset + length) with number (1 or
  // more), unless an equal key is present: then that key's number comes back
  // and nothing changes. Keys of 4 GiB or more are never recorded.
  std::optional<std::size_t> Insert(std::uint64_t hash, std::size_t offset, std::size_t length,
                                    std::size_t number);

  [[nodiscard]] std::size_t Size() const { return size_; }

  // Every key with its number, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.number != 0) visit(arena_.At(slot.offset, slot.length), slot.number);
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t number = 0;  // 0: a free slot
  };

  [[nodiscard]] std::size_t Probe(std::uint64_t hash, std::string_view key) const;
  void Grow();

  const KeyArena& arena_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace VnCheck
