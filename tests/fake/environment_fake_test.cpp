// Variable deletion and the broadcast as the in-memory Windows records them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace {

using namespace platform;  // NOLINT(google-build-using-namespace)
using fake::Op;
using VnUtils::Utils;
using vorn_test::kMachineEnvironmentKey;
using vorn_test::kUserEnvironmentKey;

class EnvironmentFakeTest : public ::testing::Test {
 protected:
  vorn_test::Sandbox box_;
};

TEST_F(EnvironmentFakeTest, DeletesTheNameItWasGivenFromTheScopeKey) {
  struct Case {
    const char* label;
    bool machine;
    const char* name;
    const char* key;
  };
  const Case kCases[] = {
      {.label = "user, a trailing blank kept",
       .machine = false,
       .name = "VORN_HOME ",
       .key = "Environment"},
      {.label = "machine, the case kept",
       .machine = true,
       .name = "vorn_home",
       .key = kMachineEnvironmentKey.data()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    fake::ClearCalls();
    // Neither variable exists in the box, so this also shows that a missing value counts as
    // success.
    EXPECT_EQ(Utils::DeleteEnvironmentVariable(c.machine, c.name), true);
    const auto opens = fake::CallsOf(Op::RegOpenKeyExA);
    EXPECT_EQ(opens.size(), 1u);
    // The count check above records a failure without stopping, so the element is read only when
    // there is one.
    if (!opens.empty()) {
      EXPECT_EQ(opens[0].detail, c.key);
    }
    const auto deletes = fake::CallsOf(Op::RegDeleteValueW);
    EXPECT_EQ(deletes.size(), 1u);
    if (!deletes.empty()) {
      EXPECT_EQ(deletes[0].detail, c.name);
    }
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

TEST_F(EnvironmentFakeTest, RefusalsFailAndKeepTheVariable) {
  enum class Trouble { MachineKeyReadOnly, DeletionRefused };
  struct Case {
    const char* label;
    Trouble trouble;
    bool machine;
  };
  const Case kCases[] = {
      {.label = "machine key without rights",
       .trouble = Trouble::MachineKeyReadOnly,
       .machine = true},
      {.label = "deletion refused", .trouble = Trouble::DeletionRefused, .machine = false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;  // a fresh world for each case
    const std::string_view key = c.machine ? kMachineEnvironmentKey : kUserEnvironmentKey;
    const HKEY root = c.machine ? kHkeyLocalMachine : kHkeyCurrentUser;
    box.SetString(root, key, "VORN_HOME", "C:\\Vorn");
    // Filled for one case only, yet it has to outlive the branch and still be in force when the
    // deletion runs.
    std::optional<fake::ScopedFault> fault;
    if (c.trouble == Trouble::MachineKeyReadOnly) {
      // Set after the value was written, as the key refuses writes from here on.
      fake::FindKey(kHkeyLocalMachine, kMachineEnvironmentKey)->denyWrite = true;
    } else {
      // The key still opens here, and only the deletion of the value fails.
      fault.emplace(Op::RegDeleteValueW, 1, kErrorAccessDenied);
    }

    // Both troubles give the same error; the Windows code is not passed on.
    EXPECT_EQ(Utils::DeleteEnvironmentVariable(c.machine, "VORN_HOME"),
              std::unexpected(Utils::Error::FailedToUpdateEnvironment()));
    EXPECT_TRUE(box.GetValue(root, key, "VORN_HOME").has_value());
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

TEST_F(EnvironmentFakeTest, EmptyNameTouchesNoKey) {
  fake::ClearCalls();
  // An empty name stands for a key's default value in the registry, so passing it on would delete
  // that; the answer is success without a single call.
  EXPECT_EQ(Utils::DeleteEnvironmentVariable(false, ""), true);
  EXPECT_EQ(Utils::DeleteEnvironmentVariable(true, ""), true);
  EXPECT_TRUE(fake::Calls().empty());
}

TEST_F(EnvironmentFakeTest, BroadcastNamesTheEnvironmentToAllWindows) {
  Utils::BroadcastEnvironmentChange();

  // Stops the test when nothing was sent, since the next line takes the first record.
  ASSERT_EQ(fake::Broadcasts().size(), 1u);
  const fake::BroadcastRecord& sent = fake::Broadcasts()[0];
  EXPECT_EQ(sent.window, kHwndBroadcast);
  EXPECT_EQ(sent.message, 0x001Au);
  EXPECT_EQ(sent.wParam, 0u);
  EXPECT_EQ(sent.text, u"Environment");
  EXPECT_EQ(sent.flags, 2u);
  // In milliseconds, and for a broadcast the limit holds for each window in turn, so one that
  // hangs cannot block the uninstall for good.
  EXPECT_EQ(sent.timeout, 2000u);
  EXPECT_TRUE(sent.resultGiven);
}

TEST_F(EnvironmentFakeTest, FailedBroadcastIsSilent) {
  fake::ScopedFailAlways fails(Op::SendMessageTimeoutW, kErrorAccessDenied);
  Utils::BroadcastEnvironmentChange();
  // A single call shows that the failure is not retried; there is no result to check.
  EXPECT_EQ(fake::CallCount(Op::SendMessageTimeoutW), 1u);
}

}  // namespace
