// The process-wide pseudo-random generator: created at process start, seeded
// once from the system clock, drawing integers from 0 to 2147483647.
#pragma once

#include <cstdint>

namespace VnUtils {

class ProcessRandom {
 public:
  // Seeds from GetSystemTimeAsFileTime. Called once at process start; Next()
  // seeds on first use if it was not.
  static void Initialize();
  // Seeds with a given value (tests).
  static void Seed(std::uint64_t seed);
  // The next number of the one sequence, in [0, 2^31).
  static std::int32_t Next();
};

}  // namespace VnUtils
