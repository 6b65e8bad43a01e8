/*
 * A hash table with linear probing whose slots point at text in a shared arena. Insert and
 * InsertStored both go through Place, which grows the table if needed, probes, and fills a free
 * slot; Find only probes. Entries are never removed, so the first free slot ends a search.
 */
#include "lint/key_table.h"

#include <algorithm>
#include <limits>

namespace VnLint {

namespace {

constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();

// FNV-1a's low bits are poorly mixed for keys that differ in a digit or two;
// the slot comes from the hash stirred once more (MurmurHash3's finaliser).
std::uint32_t SlotHash(std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
}

}  // namespace

std::uint64_t HashOf(std::string_view key) {
  std::uint64_t hash = kHashStart;
  for (char c : key) hash = HashStep(hash, c);
  return hash;
}

// Needs a table with at least one free slot, or the loop would not end; Find turns away an empty
// table and Place grows it first. The slot count is a power of two, so the mask wraps the index:
// in 64 slots, 63 is followed by 0. Hash and length are compared first to spare reading the arena.
std::size_t KeyTable::Probe(std::uint32_t hash, std::string_view key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.number == 0) return i;
    if (slot.hash == hash && slot.length == key.size() &&
        arena_.At(slot.offset, slot.length) == key) {
      return i;
    }
  }
}

std::optional<std::size_t> KeyTable::Find(std::uint64_t hash, std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[Probe(SlotHash(hash), key)];
  if (slot.number == 0) return std::nullopt;
  return slot.number;
}

std::optional<std::size_t> KeyTable::Insert(std::uint64_t hash, std::string_view key,
                                            std::size_t number) {
  return Place(SlotHash(hash), key, std::nullopt, number);
}

std::optional<std::size_t> KeyTable::InsertStored(std::uint64_t hash, std::size_t offset,
                                                  std::size_t length, std::size_t number) {
  return Place(SlotHash(hash), arena_.At(offset, length), offset, number);
}

std::optional<std::size_t> KeyTable::Place(std::uint32_t hash, std::string_view key,
                                           std::optional<std::size_t> offset, std::size_t number) {
  if (key.size() > kMax) return std::nullopt;
  // At most three quarters full, so probes stay short.
  if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
  // Taken only after Grow, which replaces the slots and would leave an earlier reference dangling.
  Slot& slot = slots_[Probe(hash, key)];
  if (slot.number != 0) return slot.number;
  const std::size_t at = offset ? *offset : arena_.Add(key);
  // The slot's offset has 32 bits. The text stays in the arena, but no entry refers to it.
  if (at > kMax) return std::nullopt;
  // The number is capped rather than cut: 2^32 cut to 32 bits would be 0 and make the slot look
  // free.
  slot = Slot{.offset = static_cast<std::uint32_t>(at),
              .length = static_cast<std::uint32_t>(key.size()),
              .hash = hash,
              .number = static_cast<std::uint32_t>(std::min(number, kMax))};
  ++size_;
  return std::nullopt;
}

void KeyTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  // 64 slots hold 48 entries; the 49th doubles them, as 49 * 4 exceeds 64 * 3.
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    // The old entries are all different, so the first free slot will do and no text is compared.
    std::size_t i = slot.hash & mask;
    while (slots_[i].number != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace VnLint
