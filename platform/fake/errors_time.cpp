// Errors and time of the in-memory Windows: the last-error slot, and a
// virtual clock that Sleep advances at once.
#include <string>

#include "platform/fake/world.h"

namespace platform {

using namespace fake;  // NOLINT(google-build-using-namespace): the fake's own internals

DWORD GetLastError() { return TheWorld().lastError; }
void SetLastError(DWORD code) { TheWorld().lastError = code; }

void Sleep(DWORD milliseconds) {
  Enter(Op::Sleep, std::to_string(milliseconds));
  TheWorld().clock += milliseconds;
  ++TheWorld().sleeps;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  // 2026-01-01T00:00:00Z in 100-nanosecond units since 1601, plus the clock.
  constexpr std::uint64_t kEpoch = 134116128000000000ULL;
  const std::uint64_t now = kEpoch + TheWorld().clock * 10000;
  time->dwLowDateTime = static_cast<DWORD>(now);
  time->dwHighDateTime = static_cast<DWORD>(now >> 32);
}

}  // namespace platform
