/*
 * Keeps one process-wide callback, set by ScopedPassWatch and called by TellPassEvent; while it is
 * empty, events are dropped.
 */
#include "utils/pass_report.h"

#include <utility>

namespace VnUtils {

namespace {

std::function<void(const PassEvent&)>& Watcher() {
  static std::function<void(const PassEvent&)> watch;
  return watch;
}

}  // namespace

ScopedPassWatch::ScopedPassWatch(std::function<void(const PassEvent&)> watch) {
  Watcher() = std::move(watch);
}

// Empties the slot without restoring an earlier watch.
ScopedPassWatch::~ScopedPassWatch() { Watcher() = nullptr; }

void TellPassEvent(const PassEvent& event) {
  if (const auto& watch = Watcher()) watch(event);
}

}  // namespace VnUtils
