// Reading install.lst: encodings, line ends, and what counts as no list.
#include "utils/installed_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"

namespace VnUtils {
namespace {

using Lines = std::vector<std::string>;
using vorn_test::Sandbox;

// "Ä" (U+00C4) and "𝄞" (U+1D11E, beyond the BMP) in UTF-8.
const std::string kAUmlaut = "\xC3\x84";
const std::string kClef = "\xF0\x9D\x84\x9E";

// A first line that fills the first 4096-byte block up to its last byte,
// where the CR of a CR LF sits; the LF opens the second block.
std::string CrLfAtBlockEdge() {
  std::string bytes(4095, 'a');
  bytes += "\r\nbin\\after.txt";
  return bytes;
}

// UTF-16 whose surrogate pair is cut by the block edge: mark (2 bytes) and
// 2046 units end at byte 4094, the high surrogate fills 4094..4095.
std::string SurrogatePairAtBlockEdge() {
  std::u16string text(2046, u'a');
  text += u"\U0001D11E\r\nz";
  return vorn_test::Utf16LeList(text);
}

class InstalledFilesTest : public ::testing::Test {
 protected:
  // Loads into the fixture's list_ without clearing it first, so what a test put there beforehand
  // stays in front of the new lines. Cases that must start from nothing make their own
  // InstalledFiles.
  std::expected<void, InstalledFiles::LoadError> LoadFile(std::string_view relative) {
    return list_.Load(box_.Path(relative));
  }

  Sandbox box_;
  InstalledFiles list_;
};

TEST_F(InstalledFilesTest, ContentsToLines) {
  const Lines kThree = {"bin\\vorn.exe", "HKCU:Software\\Vorn", "PATH:C:\\Vorn\\bin"};
  struct Case {
    const char* label;
    std::string bytes;
    Lines lines;
  };
  // Rows with empty lines expect a load that succeeds and yields nothing, which is different from
  // an error. In the LF CR row, a\n\rb splits into a, an empty line and b; the empty one is
  // dropped, leaving two. In the surrogate row the clef must come out as the four bytes F0 9D 84
  // 9E, not as two halves, although its units lie in different blocks.
  const Case kCases[] = {
      {.label = "CR LF",
       .bytes = "bin\\vorn.exe\r\nHKCU:Software\\Vorn\r\nPATH:C:\\Vorn\\bin\r\n",
       .lines = kThree},
      {.label = "LF",
       .bytes = "bin\\vorn.exe\nHKCU:Software\\Vorn\nPATH:C:\\Vorn\\bin\n",
       .lines = kThree},
      {.label = "CR",
       .bytes = "bin\\vorn.exe\rHKCU:Software\\Vorn\rPATH:C:\\Vorn\\bin",
       .lines = kThree},
      {.label = "no line end after the last line",
       .bytes = "bin\\vorn.exe\r\nHKCU:Software\\Vorn\r\nPATH:C:\\Vorn\\bin",
       .lines = kThree},
      {.label = "blank lines anywhere, several in a row",
       .bytes =
           "\r\n\nbin\\vorn.exe\r\n\r\n\r\rHKCU:Software\\Vorn\n\n\nPATH:C:\\Vorn\\bin\r\n\r\n",
       .lines = kThree},
      {.label = "spaces and tabs are kept",
       .bytes = "   \r\n\tbin\\a b.txt \r\n",
       .lines = {"   ", "\tbin\\a b.txt "}},
      {.label = "LF CR is two line ends", .bytes = "a\n\rb", .lines = {"a", "b"}},
      {.label = "UTF-8 mark skipped",
       .bytes = "\xEF\xBB\xBF"
                "bin\\" +
                kAUmlaut + ".txt\r\n" + kClef,
       .lines = {"bin\\" + kAUmlaut + ".txt", kClef}},
      {.label = "UTF-16 LE gives the same lines as UTF-8",
       .bytes = vorn_test::Utf16LeList(u"bin\\\u00C4.txt\r\n\r\n\U0001D11E\nPATH:C:\\x"),
       .lines = {"bin\\" + kAUmlaut + ".txt", kClef, "PATH:C:\\x"}},
      {.label = "big-endian mark stays in the first line",
       .bytes = "\xFE\xFF"
                "a\r\nb",
       .lines = {"\xFE\xFF"
                 "a",
                 "b"}},
      {.label = "UTF-8 mark alone", .bytes = "\xEF\xBB\xBF", .lines = {}},
      {.label = "UTF-16 mark alone", .bytes = "\xFF\xFE", .lines = {}},
      {.label = "a start that is almost a mark is text",
       .bytes = "\xEF\xBB",
       .lines = {"\xEF\xBB"}},
      {.label = "empty file", .bytes = "", .lines = {}},
      {.label = "CR LF cut by the block edge",
       .bytes = CrLfAtBlockEdge(),
       .lines = {std::string(4095, 'a'), "bin\\after.txt"}},
      {.label = "surrogate pair cut by the block edge",
       .bytes = SurrogatePairAtBlockEdge(),
       .lines = {std::string(2046, 'a') + kClef, "z"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case writes the same path anew, so the file holds just this row's bytes when Load opens
    // it.
    box_.MakeFile(box_.Path("install.lst"), c.bytes);
    // A fresh list for each row: Load adds to lines, so the fixture's list_ would carry the
    // results of earlier rows into the comparison.
    InstalledFiles list;
    const auto loaded = list.Load(box_.Path("install.lst"));
    EXPECT_TRUE(loaded.has_value());
    EXPECT_EQ(list.lines, c.lines);
  }
}

TEST_F(InstalledFilesTest, LinesAreAppended) {
  box_.MakeFile(box_.Path("install.lst"), "b\r\n");
  // An entry that is already there must survive the load and come before the file's own line.
  list_.lines = {"a"};
  ASSERT_TRUE(LoadFile("install.lst").has_value());
  EXPECT_EQ(list_.lines, (Lines{"a", "b"}));
}

TEST_F(InstalledFilesTest, WhenThereIsNoListToRead) {
  box_.MakeFile(box_.Path("busy\\install.lst"), "a\r\n");
  box_.MakeDir(box_.Path("folder\\install.lst"));
  // Held without read sharing, as an installer still writing it might.
  const auto hold = box_.HoldOpen(box_.Path("busy\\install.lst"), 0);
  // Without the handle the busy row would be an ordinary readable file and its expected CannotOpen
  // would mean nothing, so the test stops here. hold stays in scope until the loop has run.
  ASSERT_NE(hold, nullptr);

  struct Case {
    const char* label;
    const char* relative;
    InstalledFiles::LoadError error;
  };
  // A path with nothing at its end gives NotFound, whether the file or its folder is absent.
  // Something that exists but does not open as a file gives CannotOpen, so a caller can tell no
  // list from a list it could not get at.
  const Case kCases[] = {
      {.label = "missing file",
       .relative = "install.lst",
       .error = InstalledFiles::LoadError::NotFound},
      {.label = "missing folder",
       .relative = "nowhere\\install.lst",
       .error = InstalledFiles::LoadError::NotFound},
      {.label = "held open without read sharing",
       .relative = "busy\\install.lst",
       .error = InstalledFiles::LoadError::CannotOpen},
      {.label = "a folder of that name",
       .relative = "folder\\install.lst",
       .error = InstalledFiles::LoadError::CannotOpen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    InstalledFiles list;
    const auto loaded = list.Load(box_.Path(c.relative));
    EXPECT_FALSE(loaded.has_value());
    // error() may be called only on an expected that holds no value; the check keeps a wrongly
    // successful load from running into undefined behaviour.
    if (!loaded.has_value()) {
      EXPECT_EQ(loaded.error(), c.error);
    }
    // A load that fails must leave no partial lines behind.
    EXPECT_TRUE(list.lines.empty());
  }
}

TEST_F(InstalledFilesTest, HeldOpenByAnotherReaderIsRead) {
  box_.MakeFile(box_.Path("install.lst"), "a\r\nb");
  // The counterpart of the busy row above: this holder grants read and write sharing, so a second
  // open for reading succeeds while the handle is still there.
  const auto hold =
      box_.HoldOpen(box_.Path("install.lst"), platform::kFileShareRead | platform::kFileShareWrite);
  ASSERT_NE(hold, nullptr);
  ASSERT_TRUE(LoadFile("install.lst").has_value());
  EXPECT_EQ(list_.lines, (Lines{"a", "b"}));
}

}  // namespace
}  // namespace VnUtils
