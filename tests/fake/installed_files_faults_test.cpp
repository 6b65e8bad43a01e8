// Reading install.lst when the disk fails part way, and the file handle on
// every way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/installed_files.h"

namespace VnUtils {
namespace {

namespace fake = platform::fake;
using Lines = std::vector<std::string>;

class InstalledFilesFaultsTest : public ::testing::Test {
 protected:
  vorn_test::Sandbox box_;
  InstalledFiles list_;
};

// A failed read must be reported even when whole lines were already parsed; those lines stay in
// the list, and the unfinished one is left out.
TEST_F(InstalledFilesFaultsTest, ReadErrorIsNoSuccess) {
  // 555 lines of 9 bytes ("line0000" and LF): 4995 bytes, two blocks.
  Lines all;
  std::string bytes;
  for (int i = 0; i < 555; ++i) {
    // Pads to four digits, so 7 becomes "line0007" and every line has the same length. A number of
    // five digits would make the subtraction wrap around.
    std::string number = std::to_string(i);
    all.push_back("line" + std::string(4 - number.size(), '0') + number);
    bytes += all.back() + "\n";
  }
  box_.MakeFile(box_.Path("install.lst"), bytes);

  struct Case {
    const char* label;
    std::uint64_t failAfter;
    // The bytes delivered divided by 9, rounded down: 13 gives 1, and 4096 gives 455 with one byte
    // of the next line. At 4994 the last line has all its text but not its LF, so it counts as cut
    // and 554 remain.
    std::ptrdiff_t linesKept;  // whole lines before the failure; the cut one is dropped
  };
  const Case kCases[] = {
      {.label = "first read", .failAfter = 0, .linesKept = 0},
      {.label = "inside a line of the first block", .failAfter = 13, .linesKept = 1},
      {.label = "after the first block", .failAfter = 4096, .linesKept = 455},
      {.label = "just before the last byte", .failAfter = 4994, .linesKept = 554},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    InstalledFiles list;
    {
      fake::ScopedReadFailure failure(c.failAfter, platform::kErrorReadFault);
      const auto loaded = list.Load(box_.Path("install.lst"));
      EXPECT_FALSE(loaded.has_value());
      // Asking for error() on a result that holds a value is undefined, and the expectation above
      // does not stop the test.
      if (!loaded.has_value()) {
        EXPECT_EQ(loaded.error(), InstalledFiles::LoadError::ReadFailed);
      }
    }
    EXPECT_EQ(list.lines, Lines(all.begin(), all.begin() + c.linesKept));
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

// A single line without a line break, spread over three blocks, must come out in one piece. At a
// proper end of file the missing LF does no harm, unlike after a failed read.
TEST_F(InstalledFilesFaultsTest, ReadsInBlocksOf4096Bytes) {
  box_.MakeFile(box_.Path("install.lst"), std::string(10000, 'x'));
  ASSERT_TRUE(list_.Load(box_.Path("install.lst")).has_value());
  EXPECT_EQ(list_.lines, (Lines{std::string(10000, 'x')}));
  // 4096 + 4096 + 1808, then the empty read that is the end.
  EXPECT_EQ(fake::CallCount(fake::Op::ReadFile), 4u);
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

// The list exists, so the outcome depends on the injected code alone. Both codes for a missing
// file or folder become NotFound, while other refusals become CannotOpen, so a list that is there
// but locked is not taken for an absent one.
TEST_F(InstalledFilesFaultsTest, OpenFailures) {
  box_.MakeFile(box_.Path("install.lst"), "a\n");
  struct Case {
    const char* label;
    platform::DWORD code;
    InstalledFiles::LoadError error;
  };
  const Case kCases[] = {
      {.label = "not found",
       .code = platform::kErrorFileNotFound,
       .error = InstalledFiles::LoadError::NotFound},
      {.label = "path not found",
       .code = platform::kErrorPathNotFound,
       .error = InstalledFiles::LoadError::NotFound},
      {.label = "access denied",
       .code = platform::kErrorAccessDenied,
       .error = InstalledFiles::LoadError::CannotOpen},
      {.label = "sharing violation",
       .code = platform::kErrorSharingViolation,
       .error = InstalledFiles::LoadError::CannotOpen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    fake::ScopedFault fault(fake::Op::CreateFileW, 1, c.code);
    // A new list for each case, so nothing loaded earlier can carry over.
    InstalledFiles list;
    const auto loaded = list.Load(box_.Path("install.lst"));
    EXPECT_FALSE(loaded.has_value());
    if (!loaded.has_value()) {
      EXPECT_EQ(loaded.error(), c.error);
    }
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

}  // namespace
}  // namespace VnUtils
