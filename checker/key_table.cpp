/*
 * Finds and stores keys by linear probing over a slot array sized in powers of two. Find and
 * Insert both go through Probe, which starts at the hash's low bits and stops at the equal key or
 * the first free slot. Probe needs a non-empty table with a free slot, so Find tests for empty and
 * Insert grows first.
 */
#include "checker/key_table.h"

#include <algorithm>
#include <limits>

namespace VnCheck {

std::uint64_t HashOf(std::string_view key) {
  std::uint64_t hash = kHashStart;
  for (char c : key) hash = HashStep(hash, c);
  return hash;
}

std::size_t KeyTable::Probe(std::uint64_t hash, std::string_view key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.number == 0) return i;
    // Equal hashes alone prove nothing, so the arena's text decides.
    if (slot.hash == hash && arena_.At(slot.offset, slot.length) == key) return i;
  }
}

std::optional<std::size_t> KeyTable::Find(std::uint64_t hash, std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[Probe(hash, key)];
  if (slot.number == 0) return std::nullopt;
  return slot.number;
}

std::optional<std::size_t> KeyTable::Insert(std::uint64_t hash, std::size_t offset,
                                            std::size_t length, std::size_t number) {
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (length > kMax) return std::nullopt;
  // At most three quarters full, so probes stay short.
  if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
  Slot& slot = slots_[Probe(hash, arena_.At(offset, length))];
  if (slot.number != 0) return slot.number;
  slot = Slot{.hash = hash,
              .offset = offset,
              .length = static_cast<std::uint32_t>(length),
              .number = static_cast<std::uint32_t>(std::min(number, kMax))};
  ++size_;
  return std::nullopt;
}

void KeyTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  // With 64 slots, 48 keys fit; the 49th (49 * 4 = 196 > 192) doubles them to 128.
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].number != 0) i = (i + 1) & mask;
    // Stored keys are already distinct, so no text is compared.
    slots_[i] = slot;
  }
}

}  // namespace VnCheck
