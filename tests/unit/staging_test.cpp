// The staging folder in the user's temporary directory.
#include "utils/staging.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/random.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

// The number is written in uppercase hexadecimal without leading zeros: 26 = 1 * 16 + 10 gives
// "1A". The last row is the largest 32-bit signed value.
TEST(StagingFolderName, Table) {
  struct Case {
    std::int32_t number;
    const char* name;
  };
  const Case kCases[] = {
      {.number = 0, .name = "Vorn0"},
      {.number = 26, .name = "Vorn1A"},
      {.number = 31, .name = "Vorn1F"},
      {.number = 0xABCDEF, .name = "VornABCDEF"},
      {.number = 2147483647, .name = "Vorn7FFFFFFF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("number " + std::to_string(c.number));
    EXPECT_EQ(StagingFolderName(c.number), c.name);
  }
}

// Removes, when it ends, what a test made in the temporary directory
// (outside any sandbox), last added first: files and empty folders.
class ScopedCleanup {
 public:
  ScopedCleanup() = default;
  ~ScopedCleanup() {
    // Backwards, so that a folder added before its file is already empty when its turn comes.
    for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) {
      const std::u16string path = VnBase::Utf8ToUtf16(*it);
      // DeleteFileW fails on a folder, and RemoveDirectoryW then takes it. A path that was not
      // made fails both, which is ignored.
      if (!platform::DeleteFileW(path.c_str())) platform::RemoveDirectoryW(path.c_str());
    }
  }
  ScopedCleanup(const ScopedCleanup&) = delete;
  ScopedCleanup& operator=(const ScopedCleanup&) = delete;

  // The path need not exist yet, so a test can add it before the call that makes it.
  void Add(std::string path) { paths_.push_back(std::move(path)); }

 private:
  std::vector<std::string> paths_;
};

class StagingTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSeed = 20240607;

  // Ends with a backslash, so the tests append a folder name directly.
  static std::string TempPath() {
    char16_t buffer[4096];
    const platform::DWORD n = platform::GetTempPathW(4096, buffer);
    return VnBase::Utf16ToUtf8(std::u16string_view(buffer, n));
  }

  // The first numbers the generator draws after Seed(kSeed).
  static std::vector<std::int32_t> Draws(int count) {
    // Seeded before drawing to learn the names to come, and again afterwards so that
    // CreateStagingFolder draws the same numbers from the start.
    ProcessRandom::Seed(kSeed);
    std::vector<std::int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(ProcessRandom::Next());
    ProcessRandom::Seed(kSeed);
    return out;
  }

  vorn_test::Sandbox box_;
  // Declared after box_ and therefore destroyed first, while the sandbox still stands.
  ScopedCleanup made_;
};

TEST_F(StagingTest, FirstNameFree) {
  const auto draws = Draws(1);
  const std::string expected = TempPath() + StagingFolderName(draws[0]);

  const auto staged = Utils::CreateStagingFolder();

  // Added ahead of the assertions, because a failing ASSERT leaves the test at once and the folder
  // would stay behind.
  made_.Add(expected);
  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ(*staged, expected);
  EXPECT_TRUE(box_.DirExists(*staged));
  // Exactly one separator between the temporary directory and the name,
  // none at the end.
  const std::string name = StagingFolderName(draws[0]);
  // Keeps the index below in range. For "C:\T\Vorn1A" the size is 11 and the name 6, so index 3 is
  // the 'T' before the separator.
  ASSERT_GT(staged->size(), name.size() + 2);
  EXPECT_TRUE(staged->ends_with("\\" + name));
  EXPECT_NE((*staged)[staged->size() - name.size() - 2], '\\');
}

TEST_F(StagingTest, TakenNameIsLeftAloneAndTheNextDrawn) {
  const auto draws = Draws(2);
  const std::string taken = TempPath() + StagingFolderName(draws[0]);
  const std::string next = TempPath() + StagingFolderName(draws[1]);
  // Cleanup runs from the last to the first: the next folder, the file in the taken folder, then
  // the taken folder itself.
  made_.Add(taken);
  made_.Add(taken + "\\mine.txt");
  made_.Add(next);
  // Makes the first drawn name exist as a folder with something in it, so the second draw has to
  // be used.
  box_.MakeFile(taken + "\\mine.txt", "someone else's");

  const auto staged = Utils::CreateStagingFolder();

  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ(*staged, next);
  EXPECT_TRUE(box_.DirExists(next));
  EXPECT_EQ(box_.ReadFile(taken + "\\mine.txt"), "someone else's");
}

}  // namespace
}  // namespace VnUtils
