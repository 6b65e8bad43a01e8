// A few kill points of the kill-and-rerun scenario; tools/kill-rerun runs
// many more.
#include <gtest/gtest.h>

#include "tests/wine/kill_scenario.h"

namespace vorn_test {
namespace {

// One trial with three kills. The seed differs from run to run and is traced, so that a failure
// shows which one was used.
TEST(KillRerunTest, KilledWorkersLoseNothingAndTheNextRunFinishes) {
  ASSERT_FALSE(UninstallerPath().empty()) << "VORN_UNINSTALL_EXE is not set";
  ASSERT_FALSE(CompanionPath().empty()) << "VORN_COMPANION_EXE is not set";
  const auto seed = static_cast<std::uint32_t>(::GetTickCount());
  SCOPED_TRACE("seed " + std::to_string(seed));
  const KillReport report =
      RunKillTrials(L"C:\\vorn-kill\\" + std::to_wstring(::GetCurrentProcessId()), /*trials=*/1,
                    /*killsPerTrial=*/3, seed);
  std::string problems;
  for (const auto& p : report.problems) problems += p + "\n";
  EXPECT_TRUE(report.problems.empty()) << problems;
  // The layout comes to 1949 items: 1840 files and folders that must go, 100 keys, 5 variables and
  // 4 Path entries. A much smaller number means it was not laid out in full.
  EXPECT_GT(report.itemsListed, 1900);
  EXPECT_EQ(report.kills.size(), 3u);
  EXPECT_EQ(report.itemsLeft, 0);
  EXPECT_EQ(report.unlistedLost, 0);
  EXPECT_EQ(report.listGoneTooEarly, 0);
}

}  // namespace
}  // namespace vorn_test
