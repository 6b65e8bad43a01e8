// What naming the programs that hold a busy file adds to a failed uninstall
// in the in-memory Windows: the Restart Manager's calls, the virtual time
// (the tries' pauses) and the real time, beside the same failure without a
// Restart Manager.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "utils/file_holders.h"
#include "utils/utils.h"

namespace {

namespace fake = platform::fake;
using fake::Op;

// Times a final uninstall that must fail on one busy file, and then, separately, the question of
// who holds that file. main passes each row to Measure, which has LayOut rebuild the in-memory
// Windows for every run. The call count and the virtual clock are read between the two timed
// steps, so they cover the uninstall alone.
const std::string kDir = "C:\\Vorn";
const std::string kFile = kDir + "\\a.dll";

// Starts from a reset state, on which Measure relies because it overwrites its counts instead of
// summing them. Two holders become process 4001, "Program 1", and 4002, "Program 2"; with none,
// the file is kept busy another way.
void LayOut(int holders) {
  fake::Reset();
  fake::AddFile(VnBase::Utf8ToUtf16(kFile), "x");
  fake::AddFile(VnBase::Utf8ToUtf16(kDir + "\\install.lst"), "a.dll\r\n");
  std::vector<fake::Holder> programs;
  for (int i = 1; i <= holders; ++i) {
    programs.push_back({.processId = static_cast<platform::DWORD>(4000 + i),
                        .appName = u"Program " + VnBase::Utf8ToUtf16(std::to_string(i))});
  }
  fake::SetHolders(VnBase::Utf8ToUtf16(kFile), std::move(programs));
  // Nobody the Restart Manager lists: held by what it does not see.
  if (holders == 0) fake::SetBusyUntil(VnBase::Utf8ToUtf16(kFile), UINT64_MAX);
}

std::size_t RestartManagerCalls() {
  return fake::CallCount(Op::RmStartSession) + fake::CallCount(Op::RmRegisterResources) +
         fake::CallCount(Op::RmGetList) + fake::CallCount(Op::RmEndSession);
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty; 21
// values give index 10, the middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The first two figures come from the last run, the two times are medians over all runs.
struct Figures {
  std::size_t calls = 0;
  std::uint64_t virtualMs = 0;
  double uninstallUs = 0;  // the whole failed final uninstall
  double askUs = 0;        // the report's question alone
};

Figures Measure(int holders, bool restartManager) {
  constexpr int kRuns = 21;
  Figures figures;
  std::vector<double> uninstall, ask;
  for (int run = 0; run < kRuns; ++run) {
    LayOut(holders);
    // Lives until the end of the iteration, so the later question meets the same missing Restart
    // Manager as the uninstall.
    std::optional<fake::ScopedFailAlways> missing;
    if (!restartManager) missing.emplace(Op::RmStartSession, platform::kErrorModNotFound);
    auto start = std::chrono::steady_clock::now();
    const bool failed = !VnUtils::Utils::Uninstall(kDir);
    uninstall.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    if (!failed) std::printf("  the uninstall did not fail\n");
    figures.calls = RestartManagerCalls();
    figures.virtualMs = fake::ClockMilliseconds();

    // Built before the clock starts, so that only the question is timed.
    const auto error =
        VnUtils::Utils::Error::FailedToDeleteFile(kFile, platform::kErrorSharingViolation);
    start = std::chrono::steady_clock::now();
    const std::string note = VnUtils::HoldersNote(error);
    ask.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    // A note is due exactly when the Restart Manager works and lists somebody. With 0 holders the
    // right side is false, so an empty note passes and a filled one is reported.
    if (note.empty() == (restartManager && holders > 0)) std::printf("  unexpected note\n");
  }
  figures.uninstallUs = Median(uninstall);
  figures.askUs = Median(ask);
  return figures;
}

}  // namespace

int main() {
  std::printf(
      "a failed final uninstall of one busy file (101 tries), with and without the Restart "
      "Manager naming its holders (median of 21)\n");
  struct Row {
    const char* label;
    int holders;
    bool restartManager;
  };
  // The first row has a holder too, but starting a session fails, so its note must be empty.
  const Row kRows[] = {
      {"no Restart Manager", 1, false},
      {"nobody listed", 0, true},
      {"1 program named", 1, true},
      {"12 programs (asked twice)", 12, true},
  };
  for (const Row& row : kRows) {
    const Figures f = Measure(row.holders, row.restartManager);
    std::printf(
        "  %-26s %zu Restart Manager calls, virtual wait %llu ms, uninstall %.0f us, "
        "the question alone %.1f us\n",
        row.label, f.calls, static_cast<unsigned long long>(f.virtualMs), f.uninstallUs, f.askUs);
  }
  return 0;
}
