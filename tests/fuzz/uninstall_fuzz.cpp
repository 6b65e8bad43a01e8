// The whole worker against what the README promises, for every world.
//
// Each input decodes (uninstall_fuzz/world.h) into an installation folder, a
// tree of files and folders in and outside it, keys, Path values and
// variables, an install list drawn from the grammar and its mistakes, and a
// fault schedule: busy items released after a while or never, a standard
// user's refusals, calls failing at chosen positions, a companion that
// succeeds, fails or cannot start. The world is laid out in the in-memory
// Windows, photographed, uninstalled by VnUninstall::RunWorker (first pass,
// hand-off, final pass, closing steps, folder removal) and photographed
// again; the oracle (uninstall_fuzz/oracle.h) then checks the promises. A
// broken one aborts with its name, what was seen and the decoded world.
//
// UNINSTALL_FUZZ_PRINT=1 prints every input's world and outcome, so a
// finding's input can be read after the fault is mended; =2 adds the calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checker/companion_run.h"
#include "platform/fake/fake_windows.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/uninstall_fuzz/oracle.h"
#include "tests/fuzz/uninstall_fuzz/snapshot.h"
#include "tests/fuzz/uninstall_fuzz/world.h"
#include "uninstall/program.h"

namespace {

namespace fake = platform::fake;
using fake::Op;
using vorn_fuzz::Companion;
using vorn_fuzz::Scenario;

// Worlds stay small enough to read when a finding prints one.
constexpr std::size_t kMaxInput = 2048;
constexpr platform::DWORD kUserDeclined = 1223;

void SetRightsBelow(fake::RegKey& key, bool denied) {
  key.denyDelete = denied;
  for (auto& [name, sub] : key.subkeys) SetRightsBelow(*sub, denied);
}

// A standard user may change nothing of HKLM, nor delete what a file's or
// folder's security refuses it; the companion, elevated, may.
void SetRights(const Scenario& s, bool elevated) {
  const bool denied = s.standardUser && !elevated;
  fake::SetStandardUser(denied);
  SetRightsBelow(*fake::FindKey(platform::kHkeyLocalMachine, ""), denied);
  if (fake::RegKey* env =
          fake::FindKey(platform::kHkeyLocalMachine,
                        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment")) {
    env->denyWrite = denied;
  }
  for (const auto& k : s.keys) {
    fake::RegKey* key =
        fake::FindKey(k.machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser, k.path);
    if (key == nullptr) continue;
    if (k.refusedAlways) key->denyDelete = true;
    if (k.refusedForUser && !elevated) key->denyDelete = true;
  }
}

bool IsCompanion(const fake::ProcessLaunch& launch) {
  return launch.viaShell && launch.file.ends_with("VornInstallElevated.exe");
}

// Which calls of the log an injected fault answered: the nth call of an
// operation counted from the moment the faults were set, as the fake counts.
std::vector<bool> FailedCalls(const Scenario& s, const std::vector<fake::Call>& calls) {
  std::map<Op, std::size_t> seen;
  std::vector<bool> failed;
  for (const fake::Call& call : calls) {
    const std::size_t nth = ++seen[call.op];
    bool hit =
        (call.op == Op::WaitForSingleObject && s.companion == Companion::NoExitCode) ||
        (call.op == Op::ShellExecuteExW && s.companion == Companion::CannotStart && nth == 1);
    for (const auto& f : s.faults) hit = hit || (f.op == call.op && f.nth == nth);
    failed.push_back(hit);
  }
  return failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const Scenario s = vorn_fuzz::Decode(data, size);
  const std::size_t held = vorn_fuzz::Build(s);
  const vorn_fuzz::Snapshot before = vorn_fuzz::Take();
  const vorn_fuzz::Named named = vorn_fuzz::FindNamed(s, before);

  std::optional<platform::DWORD> companionCode;
  const fake::LaunchHandler stand_in =
      VnCheck::AssumedCompanion({.rights = [&s](bool standard) { SetRights(s, !standard); }});
  fake::SetLaunchHandler([&](const fake::ProcessLaunch& launch) -> platform::DWORD {
    if (!IsCompanion(launch)) return 0;
    const bool works = s.companion == Companion::Succeeds ||
                       s.companion == Companion::CannotStart ||
                       (s.companion == Companion::NoExitCode && s.companionWorks);
    companionCode = works ? stand_in(launch) : s.failCode;
    return *companionCode;
  });
  SetRights(s, false);

  const std::string staged(vorn_fuzz::kStaging);
  vorn_fuzz::RunResult run;
  fake::ClearCalls();
  {
    std::vector<std::unique_ptr<fake::ScopedFault>> faults;
    for (const auto& f : s.faults)
      faults.push_back(std::make_unique<fake::ScopedFault>(f.op, f.nth, f.code));
    std::optional<fake::ScopedFailAlways> waits;
    if (s.companion == Companion::NoExitCode) {
      waits.emplace(Op::WaitForSingleObject, platform::kErrorInvalidHandle);
    }
    std::optional<fake::ScopedFault> start;
    if (s.companion == Companion::CannotStart) start.emplace(Op::ShellExecuteExW, 1, kUserDeclined);
    std::optional<fake::ScopedReadFailure> reads;
    if (s.readFailAt) reads.emplace(*s.readFailAt, platform::kErrorAccessDenied);

    const std::uint64_t start_clock = fake::ClockMilliseconds();
    run.exitCode = VnUninstall::RunWorker(s.installDir, staged + "\\VornUninstall.exe",
                                          staged + "\\VornInstallElevated.exe");
    run.endClock = fake::ClockMilliseconds();
    run.clock = run.endClock - start_clock;
  }
  run.boxes = fake::MessageBoxes();
  run.launches = fake::Launches();
  run.calls = fake::Calls();
  run.callFailed = FailedCalls(s, run.calls);
  run.companionCode = companionCode;
  run.openHandles = fake::OpenHandleCount();
  run.othersHandles = held;
  const vorn_fuzz::Snapshot after = vorn_fuzz::Take();

  const auto finding = vorn_fuzz::Check(s, named, before, after, run);
  if (const char* print = std::getenv("UNINSTALL_FUZZ_PRINT"); print != nullptr && *print != 0) {
    std::fprintf(stderr, "%s-> exit code %d, %s\n", vorn_fuzz::Dump(s).c_str(), run.exitCode,
                 finding ? finding->promise.c_str() : "every promise kept");
    // 2: the worker's calls as well, each with whether a fault answered it.
    for (std::size_t i = 0; *print == '2' && i < run.calls.size(); ++i) {
      std::fprintf(stderr, "  %s %s%s\n", std::string(fake::OpName(run.calls[i].op)).c_str(),
                   vorn_fuzz::Escaped(run.calls[i].detail).c_str(),
                   run.callFailed[i] ? " (fault)" : "");
    }
    std::fprintf(stderr, "\n");
  }
  if (finding) {
    vorn_fuzz::Fail(finding->promise,
                    finding->details + "\n\nThe world and its list:\n" + vorn_fuzz::Dump(s));
  }
  fake::SetLaunchHandler({});
  return 0;
}
