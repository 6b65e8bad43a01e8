// The staging folder when the temporary directory misbehaves; attempts are
// counted through the call log.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/random.h"
#include "utils/staging.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

namespace fake = platform::fake;

// Every test calls CreateStagingFolder and reads its attempts from the call log. One attempt asks
// for the temp path, looks up a random name and, if the name is free, creates the folder.
class StagingFaultsTest : public ::testing::Test {
 protected:
  StagingFaultsTest() {
    // The sandbox member is constructed before this body runs, so the directory and the seed land
    // in the new world.
    fake::AddDirectory(kTemp);
    ProcessRandom::Seed(7);
  }

  static constexpr std::u16string_view kTemp = u"C:\\Users\\user\\AppData\\Local\\Temp\\";

  vorn_test::Sandbox box_;
};

TEST_F(StagingFaultsTest, FreeFirstNameTakesOneAttempt) {
  const auto staged = Utils::CreateStagingFolder();
  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ(fake::CallCount(fake::Op::GetTempPathW), 1u);
  EXPECT_EQ(fake::CallCount(fake::Op::FindFirstFileW), 1u);
  EXPECT_EQ(fake::CallCount(fake::Op::CreateDirectoryW), 1u);
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST_F(StagingFaultsTest, FolderThatCannotBeCreatedCosts1000Attempts) {
  fake::ScopedFailAlways refuse(fake::Op::CreateDirectoryW, platform::kErrorAccessDenied);
  const auto staged = Utils::CreateStagingFolder();
  EXPECT_FALSE(staged.has_value());
  EXPECT_EQ(fake::CallCount(fake::Op::CreateDirectoryW), 1000u);
  // The temp path is asked for again on each attempt instead of once up front, so its count rises
  // along with the creations.
  EXPECT_EQ(fake::CallCount(fake::Op::GetTempPathW), 1000u);
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST_F(StagingFaultsTest, EveryNameTakenCosts1000Attempts) {
  // Same seed, same names: this loop occupies exactly the 1000 names the code under test will
  // draw. The second seeding below rewinds the sequence, and without it the call would draw fresh
  // names and succeed at once.
  ProcessRandom::Seed(7);
  for (int i = 0; i < 1000; ++i) {
    fake::AddDirectory(std::u16string(kTemp) +
                       VnBase::Utf8ToUtf16(StagingFolderName(ProcessRandom::Next())));
  }
  ProcessRandom::Seed(7);
  fake::ClearCalls();
  EXPECT_FALSE(Utils::CreateStagingFolder().has_value());
  EXPECT_EQ(fake::CallsOf(fake::Op::CreateDirectoryW).size(), 0u);
  EXPECT_EQ(fake::CallsOf(fake::Op::FindFirstFileW).size(), 1000u);
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST_F(StagingFaultsTest, MissingTemporaryDirectoryIsCreated) {
  fake::SetTempPath(u"C:\\Users\\nobody\\Temp\\");
  const auto staged = Utils::CreateStagingFolder();
  ASSERT_TRUE(staged.has_value());
  EXPECT_TRUE(staged->starts_with("C:\\Users\\nobody\\Temp\\Vorn"));
  EXPECT_TRUE(box_.DirExists(*staged));
}

TEST_F(StagingFaultsTest, AlreadyMadeByAnotherProcessCounts) {
  // The lookup finds the name free, but the creation reports that it already exists. The folder is
  // accepted as it is, without drawing another name.
  fake::ScopedFault race(fake::Op::CreateDirectoryW, 1, platform::kErrorAlreadyExists);
  const auto staged = Utils::CreateStagingFolder();
  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ(fake::CallCount(fake::Op::CreateDirectoryW), 1u);
}

TEST_F(StagingFaultsTest, NoTemporaryDirectoryFailsAtOnce) {
  struct Case {
    const char* label;
    bool failCall;                // GetTempPathW returns 0
    std::u16string reportedPath;  // otherwise what it reports
  };
  // The last row is the boundary: 3 + 4092 + 1 = 4096 characters, or 4097 with the terminator, so
  // only the terminator is too much.
  const Case kCases[] = {
      {.label = "the call fails", .failCall = true, .reportedPath = u"C:\\Temp\\"},
      {.label = "the path does not fit",
       .failCall = false,
       .reportedPath = u"C:\\" + std::u16string(4100, u'x') + u"\\"},
      {.label = "the path with its terminator does not fit",
       .failCall = false,
       .reportedPath = u"C:\\" + std::u16string(4092, u'x') + u"\\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A sandbox of its own for each row, so the single call expected below is counted from zero
    // each time.
    vorn_test::Sandbox box;
    fake::SetTempPath(c.reportedPath);
    std::optional<fake::ScopedFailAlways> fail;
    if (c.failCall) fail.emplace(fake::Op::GetTempPathW, platform::kErrorAccessDenied);
    EXPECT_FALSE(Utils::CreateStagingFolder().has_value());
    // One call and no retry: a new random name cannot help when there is no temp path to put it
    // in.
    EXPECT_EQ(fake::CallCount(fake::Op::GetTempPathW), 1u);
    EXPECT_EQ(fake::CallCount(fake::Op::CreateDirectoryW), 0u);
    EXPECT_EQ(fake::CallCount(fake::Op::FindFirstFileW), 0u);
  }
}

}  // namespace
}  // namespace VnUtils
