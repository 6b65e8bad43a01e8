// Errors and time of the in-memory Windows: the last-error slot, and a
// virtual clock that Sleep advances at once.
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/world.h"

namespace platform {

using namespace fake;  // NOLINT(google-build-using-namespace): the fake's own internals

DWORD GetLastError() { return TheWorld().lastError; }
void SetLastError(DWORD code) { TheWorld().lastError = code; }

void Sleep(DWORD milliseconds) {
  Enter(Op::Sleep, std::to_string(milliseconds));
  World& w = TheWorld();
  w.clock += milliseconds;
  ++w.sleeps;
  // Taken out before they run: an action may set another.
  std::vector<std::function<void()>> due;
  for (auto it = w.timers.begin(); it != w.timers.end();) {
    if (it->first > w.clock) {
      ++it;
      continue;
    }
    due.push_back(std::move(it->second));
    it = w.timers.erase(it);
  }
  for (auto& action : due) action();
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  // 2026-01-01T00:00:00Z in 100-nanosecond units since 1601, plus the clock.
  constexpr std::uint64_t kEpoch = 134116128000000000ULL;
  const std::uint64_t now = kEpoch + TheWorld().clock * 10000;
  time->dwLowDateTime = static_cast<DWORD>(now);
  time->dwHighDateTime = static_cast<DWORD>(now >> 32);
}

}  // namespace platform
