/*
 * One engine serves the whole process; Next seeds it from the clock unless Initialize or Seed ran
 * first.
 */
#include "utils/random.h"

#include <optional>
#include <random>

#include "platform/windows.h"

namespace VnUtils {

namespace {

std::optional<std::minstd_rand>& Generator() {
  static std::optional<std::minstd_rand> generator;
  return generator;
}

}  // namespace

void ProcessRandom::Initialize() {
  platform::FILETIME now{};
  platform::GetSystemTimeAsFileTime(&now);
  Seed((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

// Replaces any existing engine, restarting the sequence: seed 0 gives state 1, 2147483645 gives
// 2147483646, and 2147483646 wraps to 1.
void ProcessRandom::Seed(std::uint64_t seed) {
  // minstd_rand rejects a zero seed state; fold the 64 bits into its range.
  Generator().emplace(static_cast<std::uint_fast32_t>(seed % 2147483646u + 1u));
}

std::int32_t ProcessRandom::Next() {
  if (!Generator()) Initialize();
  std::uniform_int_distribution<std::int32_t> draw(0, 2147483647);
  return draw(*Generator());
}

}  // namespace VnUtils
