// Utils::DeleteEnvironmentVariable against the real environment keys, each
// touched value saved and put back.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace {

using platform::kHkeyCurrentUser;
using platform::kHkeyLocalMachine;
using VnUtils::Utils;
using vorn_test::kMachineEnvironmentKey;
using vorn_test::kUserEnvironmentKey;
using vorn_test::ScopedValueRestore;

// Stands for an ordinary variable that may exist in a user's real environment key, which is why
// the fixture saves and restores it.
constexpr std::string_view kVariable = "VORN_TEST_VARIABLE";
// Differs from kVariable by its trailing blank alone, so code that trimmed the name would touch
// kVariable instead.
constexpr std::string_view kVariableWithBlank = "VORN_TEST_VARIABLE ";

// Writes and reads go through box_, while the function under test is called directly. The
// restorers are declared after box_, which they are built from, so they are constructed after it
// and destroyed before it. Keep that order when adding members.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUserVariable(std::string_view name, std::string_view text) {
    box_.SetString(kHkeyCurrentUser, kUserEnvironmentKey, name, text);
  }
  [[nodiscard]] bool UserVariableExists(std::string_view name) const {
    return box_.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, name).has_value();
  }

  vorn_test::Sandbox box_;
  ScopedValueRestore variable_{box_, kHkeyCurrentUser, kUserEnvironmentKey, kVariable};
  ScopedValueRestore variableWithBlank_{box_, kHkeyCurrentUser, kUserEnvironmentKey,
                                        kVariableWithBlank};
  // An empty name addresses the key's default value. It is saved as well because one test below
  // overwrites it.
  ScopedValueRestore defaultValue_{box_, kHkeyCurrentUser, kUserEnvironmentKey, ""};
};

TEST_F(EnvironmentTest, VariableIsGoneAfterwardsWhetherOrNotItExisted) {
  SetUserVariable(kVariable, "C:\\Vorn");
  ASSERT_TRUE(UserVariableExists(kVariable));

  const auto deleted = Utils::DeleteEnvironmentVariable(false, kVariable);
  // ASSERT ends the test here on failure, so the dereference that follows is reached only with a
  // value.
  ASSERT_TRUE(deleted.has_value());
  EXPECT_TRUE(*deleted);
  EXPECT_FALSE(UserVariableExists(kVariable));

  // The variable is already gone by now, and the call still has to yield true: a missing variable
  // counts as success, not as an error.
  const auto again = Utils::DeleteEnvironmentVariable(false, kVariable);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(*again);
}

TEST_F(EnvironmentTest, NameIsUsedByteForByte) {
  SetUserVariable(kVariable, "keep");

  // A trailing blank names another variable, which does not exist.
  const auto result = Utils::DeleteEnvironmentVariable(false, kVariableWithBlank);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  EXPECT_TRUE(UserVariableExists(kVariable));

  SetUserVariable(kVariableWithBlank, "gone");
  ASSERT_TRUE(Utils::DeleteEnvironmentVariable(false, kVariableWithBlank).has_value());
  EXPECT_FALSE(UserVariableExists(kVariableWithBlank));
  EXPECT_TRUE(UserVariableExists(kVariable));
}

TEST_F(EnvironmentTest, NamesOfNoVariableLeaveTheKeyAlone) {
  using namespace std::string_literals;
  // The unnamed default value of the key, and the variable a NUL would cut
  // a longer name down to: neither is the variable asked for.
  SetUserVariable("", "default");
  // Set so that a name cut at its NUL would delete a variable that exists, which the last check
  // would notice.
  SetUserVariable(kVariable, "keep");
  struct Case {
    const char* label;
    std::string name;
  };
  // The s suffix gives the literal its full length. As a plain C string, "\0X" would end at once
  // and append nothing, and the row would test kVariable itself.
  const Case kCases[] = {
      {.label = "empty name", .name = ""},
      {.label = "a NUL inside the name", .name = std::string(kVariable) + "\0X"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto result = Utils::DeleteEnvironmentVariable(false, c.name);
    EXPECT_TRUE(result.has_value());
    // EXPECT with this guard, rather than ASSERT, lets the second case run when the first one
    // fails.
    if (result.has_value()) {
      EXPECT_TRUE(*result);
    }
  }
  const auto value = box_.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, "");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->data, vorn_test::RegString("default"));
  EXPECT_TRUE(UserVariableExists(kVariable));
}

TEST_F(EnvironmentTest, MachineScopeDeletesFromTheMachineKeyOnly) {
  // Local to this test because no other one writes to the machine key. It has to be built before
  // the write below, or it would save the test's own value.
  ScopedValueRestore machineVariable(box_, kHkeyLocalMachine, kMachineEnvironmentKey, kVariable);
  box_.SetString(kHkeyLocalMachine, kMachineEnvironmentKey, kVariable, "C:\\Vorn");
  // The same name in the user key shows whether the scope flag is honoured.
  SetUserVariable(kVariable, "keep");

  const auto result = Utils::DeleteEnvironmentVariable(true, kVariable);

  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  EXPECT_FALSE(box_.GetValue(kHkeyLocalMachine, kMachineEnvironmentKey, kVariable).has_value());
  EXPECT_TRUE(UserVariableExists(kVariable));
}

}  // namespace
