// An uninstall acts on what install.lst names and on nothing else, in both
// worlds: lines holding a NUL, text Windows gives back that is not valid
// Unicode, and folder links that loop.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

using namespace std::string_literals;
using vorn_test::Sandbox;
using vorn_test::ScopedValueRestore;

class BeyondTheListTest : public ::testing::Test {
 protected:
  Sandbox box_;
  std::string dir_ = box_.Path("App");
};

// Windows reads a name only up to its first NUL: each of these lines would
// act on an item nobody listed.
TEST_F(BeyondTheListTest, LineHoldingANulNamesNoItem) {
  const std::string shared = box_.Key("Shared");
  struct Case {
    const char* label;
    std::string line;
  };
  const Case kCases[] = {
      {.label = "file", .line = "keep.txt\0.bak"s},
      {.label = "folder", .line = "kept\0\\old\\"s},
      {.label = "user key", .line = "HKCU:" + shared + "\0\\Vorn"s},
      {.label = "user PATH entry", .line = "USERPATH:C:\\Tools\0\\Vorn"s},
      {.label = "user variable", .line = "USERENV:VORN_BOUNDS\0_X"s},
      {.label = "user entry", .line = "__user/keep.txt\0.bak"s},
  };
  ScopedValueRestore path(box_, platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "Path");
  ScopedValueRestore variable(box_, platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey,
                              "VORN_BOUNDS");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    box_.MakeFile(dir_ + "\\keep.txt", "mine");
    box_.MakeDir(dir_ + "\\kept");
    box_.MakeKey(platform::kHkeyCurrentUser, shared);
    box_.SetString(platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "Path",
                   "C:\\Tools;C:\\Other", platform::kRegExpandSz);
    box_.SetString(platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "VORN_BOUNDS", "x");
    box_.MakeFile(dir_ + "\\install.lst", c.line + "\r\n");

    // The first pass handles every kind and prunes nothing, so the empty
    // folder shows whether the folder line reached Windows.
    EXPECT_TRUE(Utils::UninstallPass(dir_, true, true));
    EXPECT_TRUE(box_.DirExists(dir_ + "\\kept"));
    EXPECT_TRUE(Utils::UninstallPass(dir_, false, false));

    EXPECT_EQ(box_.ReadFile(dir_ + "\\keep.txt"), "mine");
    EXPECT_TRUE(box_.KeyExists(platform::kHkeyCurrentUser, shared));
    EXPECT_EQ(
        box_.GetValue(platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "Path")->data,
        vorn_test::RegString("C:\\Tools;C:\\Other"));
    EXPECT_TRUE(
        box_.GetValue(platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "VORN_BOUNDS"));
    EXPECT_FALSE(box_.Exists(dir_ + "\\install.lst"));  // walked whole, so deleted
  }
}

// Removing one PATH entry writes every other entry back exactly as it was,
// even one that is not valid Unicode.
TEST_F(BeyondTheListTest, PathEditKeepsAnUnpairedSurrogateInAnotherEntry) {
  ScopedValueRestore path(box_, platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "Path");
  const std::u16string stored = u"C:\\Vorn\\bin;C:\\Caf\xD800;C:\\Tools";
  box_.SetValue(platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "Path",
                platform::kRegExpandSz, VnBase::Utf16LeBytes(stored, true));
  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\Vorn\\bin"), true);
  const auto value =
      box_.GetValue(platform::kHkeyCurrentUser, vorn_test::kUserEnvironmentKey, "Path");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, platform::kRegExpandSz);
  EXPECT_EQ(value->data, VnBase::Utf16LeBytes(u"C:\\Caf\xD800;C:\\Tools", true));
}

// Two links back to their own folder would make a walk that follows links
// branch at every level and never end.
TEST_F(BeyondTheListTest, LoopingLinksKeepTheFolderAndAreNotFollowed) {
  const std::string folder = box_.Path("Loops");
  box_.MakeFile(folder + "\\settings.toml", "a = 1");
  if (!box_.MakeDirLink(folder + "\\one", folder) || !box_.MakeDirLink(folder + "\\two", folder)) {
    GTEST_SKIP() << "this world cannot make folder links";
  }
  EXPECT_TRUE(Utils::HasNonTomlFiles(folder));
}

}  // namespace
}  // namespace VnUtils
