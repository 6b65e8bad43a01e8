// The dry run (vorn-list-check.exe --plan) on a 20,000-file installation
// under Wine, beside the real worker on the same tree: wall time and peak
// working set of each program, and the plan's of each as a share of the
// worker's. Figures only.
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"
#include "tools/benchmarks/wine/sample_tree.h"
#include "tools/benchmarks/wine/timing.h"

namespace {

using vorn_bench::Seconds;

const std::wstring kRoot = L"C:\\vorn-plan-bench";
const std::wstring kApp = kRoot + L"\\App";

// The sample tree with a user variable: what an installation of the tools
// looks like.
void LayOut(int n) {
  vorn_test::MakeDirs(kApp);
  HKEY env = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_SET_VALUE, &env) == 0) {
    ::RegSetValueExW(env, L"VORN_PLAN_BENCH", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    ::RegCloseKey(env);
  }
  vorn_bench::LayOutSampleTree(kApp, n, "USERENV:VORN_PLAN_BENCH\r\n");
}

struct Figures {
  double seconds = 0;
  double peakMiB = 0;
  DWORD exitCode = 0;
};

double PeakMiB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Waits for process to end, asking for its peak working set as it runs:
// Wine forgets a process's counters once it has ended.
double WaitWatchingPeak(HANDLE process, DWORD milliseconds) {
  double peak = 0;
  const DWORD start = ::GetTickCount();
  while (::WaitForSingleObject(process, 20) == WAIT_TIMEOUT &&
         ::GetTickCount() - start < milliseconds) {
    peak = std::max(peak, PeakMiB(process));
  }
  return std::max(peak, PeakMiB(process));
}

// vorn-list-check.exe --json --plan, its output thrown away.
Figures RunPlan(const std::wstring& listCheck) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = nul;
  si.hStdError = nul;
  std::wstring commandLine = L"\"" + listCheck + L"\" --json --plan \"" + kApp + L"\"";
  PROCESS_INFORMATION pi{};
  Figures figures;
  LARGE_INTEGER a, b;
  ::QueryPerformanceCounter(&a);
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &si, &pi)) {
    figures.peakMiB = WaitWatchingPeak(pi.hProcess, INFINITE);
    ::QueryPerformanceCounter(&b);
    figures.seconds = Seconds(a, b);
    ::GetExitCodeProcess(pi.hProcess, &figures.exitCode);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
  } else {
    std::printf("  cannot start %ls\n", listCheck.c_str());
  }
  ::CloseHandle(nul);
  return figures;
}

// The worker stage as the launcher starts it, its completion box answered.
Figures RunWorker() {
  Figures figures;
  const std::wstring temp = kRoot + L"\\temp";
  vorn_test::MakeDirs(temp);
  LARGE_INTEGER a, b;
  ::QueryPerformanceCounter(&a);
  auto worker = vorn_test::StartStagedWorker(temp, kApp);
  if (!worker->Started()) return figures;
  // The worker's peak, watched until its completion box is up; the box
  // then waits for a person, and that time is not the worker's.
  std::optional<vorn_test::Box> box;
  for (int tries = 0; tries < 30000 && !box; ++tries) {
    figures.peakMiB = std::max(figures.peakMiB, PeakMiB(worker->Process()));
    box = vorn_test::WaitForBox(vorn_test::kCompleted, 20);
  }
  ::QueryPerformanceCounter(&b);
  figures.peakMiB = std::max(figures.peakMiB, PeakMiB(worker->Process()));
  if (box) {
    vorn_test::Press(*box, IDOK);
  } else {
    std::printf("  no completion box\n");
  }
  figures.exitCode = worker->WaitExit(600000).value_or(999);
  figures.seconds = Seconds(a, b);
  return figures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: vorn_plan_wine_bench <vorn-list-check.exe>\n");
    return 2;
  }
  constexpr int kFiles = 20000;
  constexpr int kRuns = 3;
  std::printf("dry run and worker on %d files under Wine (median of %d, fresh tree each)\n", kFiles,
              kRuns);
  std::vector<Figures> plans, workers;
  for (int run = 0; run < kRuns; ++run) {
    vorn_test::RemoveTree(kRoot);
    LayOut(kFiles);
    plans.push_back(RunPlan(argv[1]));
    workers.push_back(RunWorker());
  }
  vorn_test::RemoveTree(kRoot);
  const auto median = [](const std::vector<Figures>& runs, double Figures::*field) {
    std::vector<double> values;
    for (const Figures& figures : runs) values.push_back(figures.*field);
    return vorn_bench::Median(std::move(values));
  };
  const double planSeconds = median(plans, &Figures::seconds);
  const double planPeak = median(plans, &Figures::peakMiB);
  const double workerSeconds = median(workers, &Figures::seconds);
  const double workerPeak = median(workers, &Figures::peakMiB);
  std::printf("  plan:   %.3f s, peak working set %.1f MiB (exit %lu)\n", planSeconds, planPeak,
              plans.back().exitCode);
  std::printf("  worker: %.3f s, peak working set %.1f MiB (exit %lu)\n", workerSeconds, workerPeak,
              workers.back().exitCode);
  if (workerPeak > 0 && workerSeconds > 0) {
    std::printf("  plan against worker: peak %.2fx, time %.2fx (%s the worker's)\n",
                planPeak / workerPeak, planSeconds / workerSeconds,
                planSeconds < workerSeconds ? "below" : "not below");
  }
  return 0;
}
