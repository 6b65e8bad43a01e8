// Kills the worker at many random points of an uninstall under Wine, lets a
// last run finish, and prints what was left and what was lost.
//   vorn_kill_rerun [--trials N] [--kills K] [--seed S]
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/wine/kill_scenario.h"

int main(int argc, char** argv) {
  int trials = 10;
  int kills = 4;
  auto seed = static_cast<std::uint32_t>(::GetTickCount());
  // Arguments are read as flag and value pairs. A last flag without a value is ignored, an unknown
  // flag is skipped along with its value, and a value that is not a number reads as 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (flag == "--trials") trials = static_cast<int>(value);
    if (flag == "--kills") kills = static_cast<int>(value);
    if (flag == "--seed") seed = static_cast<std::uint32_t>(value);
  }
  if (vorn_test::UninstallerPath().empty() || vorn_test::CompanionPath().empty()) {
    std::fprintf(stderr,
                 "VORN_UNINSTALL_EXE and VORN_COMPANION_EXE must name the built programs\n");
    return 2;
  }

  // The process id in the folder name keeps two runs at the same time out of each other's tree.
  const auto report = vorn_test::RunKillTrials(
      L"C:\\vorn-kill-rerun\\" + std::to_wstring(::GetCurrentProcessId()), trials, kills, seed);

  std::printf("seed %u; %d listed items per trial; a full worker run took %lu ms\n", seed,
              report.itemsListed, static_cast<unsigned long>(report.fullRunMs));
  std::printf("%-6s %-9s %-14s %-13s %s\n", "trial", "delay ms", "listed before", "listed after",
              "install.lst");
  int midPass = 0;
  for (const auto& k : report.kills) {
    std::printf("%-6d %-9lu %-14d %-13d %s\n", k.trial, static_cast<unsigned long>(k.delayMs),
                k.listedBefore, k.listedAfter, k.listGone ? "gone" : "kept");
    // Counts a kill only when the run had removed something and still had something to remove: 40
    // items before and 12 after count, 40 and 40 or 40 and 0 do not.
    if (k.listedAfter < k.listedBefore && k.listedAfter > 0) ++midPass;
  }
  for (const auto& p : report.problems) std::printf("problem: %s\n", p.c_str());
  std::printf("kill points: %zu (%d in the middle of removing)\n", report.kills.size(), midPass);
  std::printf("items left after the finishing runs: %d\n", report.itemsLeft);
  std::printf("unlisted items lost: %d\n", report.unlistedLost);
  std::printf("install.lst gone too early: %d\n", report.listGoneTooEarly);
  // The exit code follows the problems list alone; the counts above are printed but not tested
  // here.
  return report.problems.empty() ? 0 : 1;
}
