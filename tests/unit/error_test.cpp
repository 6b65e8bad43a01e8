/*
 * Checks the error values of Utils and the conversion between UTF-8 and UTF-16 that paths pass
 * through. Errors are built by named factories and then compared, asked for their case number or
 * turned into a message. The conversion tests run both functions against fixed byte sequences, and
 * the last one feeds the output of one into the other, so the two must agree on how ill-formed
 * text is represented. Most checks are rows of local tables, where SCOPED_TRACE names the failing
 * row. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "base/text.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

using Error = Utils::Error;

// Two errors are equal when their case and their text agree. The refusal code passed as a second
// argument is left out of the comparison, as two rows show. Text is compared exactly: "C:\a" and
// "c:\a" differ here although Windows would normally find the same file under both.
TEST(Error, Equality) {
  struct Case {
    const char* label;
    Error a;
    Error b;
    bool equal;
  };
  // The first row joins its second path from two pieces, so the same characters sit in separate
  // buffers and a comparison by address would fail.
  std::string path = "C:\\App\\a.dll";
  const Case kCases[] = {
      {.label = "same path, different text objects",
       .a = Error::FailedToDeleteFile(path),
       .b = Error::FailedToDeleteFile(std::string("C:\\App\\") + "a.dll"),
       .equal = true},
      {.label = "file and directory with the same path",
       .a = Error::FailedToDeleteFile(path),
       .b = Error::FailedToRemoveDirectory(path),
       .equal = false},
      {.label = "paths differ in case",
       .a = Error::FailedToDeleteFile("C:\\a"),
       .b = Error::FailedToDeleteFile("c:\\a"),
       .equal = false},
      {.label = "paths differ in length",
       .a = Error::FailedToDeleteFile("C:\\a"),
       .b = Error::FailedToDeleteFile("C:\\a "),
       .equal = false},
      {.label = "access denied twice",
       .a = Error::AccessDenied(),
       .b = Error::AccessDenied(),
       .equal = true},
      {.label = "access denied and environment",
       .a = Error::AccessDenied(),
       .b = Error::FailedToUpdateEnvironment(),
       .equal = false},
      {.label = "same path, only one noting the last refusal",
       .a = Error::FailedToDeleteFile(path, platform::kErrorSharingViolation),
       .b = Error::FailedToDeleteFile(path),
       .equal = true},
      {.label = "same path, different refusals noted",
       .a = Error::FailedToDeleteFile(path, platform::kErrorSharingViolation),
       .b = Error::FailedToDeleteFile(path, platform::kErrorAccessDenied),
       .equal = true},
      {.label = "registry keys",
       .a = Error::FailedToDeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Vorn"),
       .b = Error::FailedToDeleteRegistryKey("HKEY_LOCAL_MACHINE\\Software\\Vorn"),
       .equal = false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.a == c.b, c.equal);
    // The swapped comparison catches an operator that treats its two sides differently.
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

// Pins the numeric values of the cases, so inserting or reordering enumerators fails here even
// where the rest of the code still compiles.
TEST(Error, CaseNumbers) {
  EXPECT_EQ(static_cast<int>(Error::AccessDenied().GetCase()), 2);
  EXPECT_EQ(static_cast<int>(Error::FailedToUpdateEnvironment().GetCase()), 4);
  EXPECT_EQ(static_cast<int>(Error::FailedToDeleteFile("x").GetCase()), 5);
  EXPECT_EQ(static_cast<int>(Error::FailedToRemoveDirectory("x").GetCase()), 6);
  EXPECT_EQ(static_cast<int>(Error::FailedToDeleteRegistryKey("x").GetCase()), 7);
  EXPECT_FALSE(Error::AccessDenied().Text().has_value());
}

// Only a file or directory failure names its path. The other cases in the table share one general
// sentence, even those built with a key or a list path, so that text does not reach the message.
TEST(Error, Messages) {
  struct Case {
    const char* label;
    Error error;
    const char* message;
  };
  // The row with "{}" and "%s" fails if the path is ever used as part of a format string instead
  // of as an argument to one. The folder row keeps its trailing separator.
  const Case kCases[] = {
      {.label = "file",
       .error = Error::FailedToDeleteFile("C:\\App\\a.dll"),
       .message = "Failed to delete file 'C:\\App\\a.dll'"},
      {.label = "folder",
       .error = Error::FailedToRemoveDirectory("C:\\App\\lib\\"),
       .message = "Failed to remove directory 'C:\\App\\lib\\'"},
      {.label = "format characters in the path are text",
       .error = Error::FailedToDeleteFile("C:\\{}\\{0}%s.txt"),
       .message = "Failed to delete file 'C:\\{}\\{0}%s.txt'"},
      {.label = "access denied",
       .error = Error::AccessDenied(),
       .message = "Failed to uninstall Vorn Development Tools"},
      {.label = "environment",
       .error = Error::FailedToUpdateEnvironment(),
       .message = "Failed to uninstall Vorn Development Tools"},
      {.label = "registry key",
       .error = Error::FailedToDeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Vorn"),
       .message = "Failed to uninstall Vorn Development Tools"},
      {.label = "install list",
       .error = Error::FailedToReadInstallList("C:\\App\\install.lst"),
       .message = "Failed to uninstall Vorn Development Tools"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.error.Message(), c.message);
  }
}

// Decoding never fails as a whole: bad input turns into U+FFFD. The count matters: the cut
// sequence E5 B7 gives one replacement, while the overlong C0 AF gives two and F4 90 80 80 gives
// four. An encoded surrogate is the exception and passes through, ED A0 80 becoming D800.
TEST(TextConversion, Table) {
  struct Case {
    const char* label;
    std::string utf8;
    std::u16string utf16;
  };
  const Case kCases[] = {
      {.label = "ASCII", .utf8 = "C:\\App", .utf16 = u"C:\\App"},
      {.label = "two and three bytes", .utf8 = "\xC3\xB6\xE5\xB7\xA5", .utf16 = u"\u00F6\u5DE5"},
      {.label = "beyond the BMP", .utf8 = "\xF0\x9F\x98\x80", .utf16 = u"\xD83D\xDE00"},
      {.label = "lone continuation byte", .utf8 = "a\x80z", .utf16 = u"a\uFFFDz"},
      {.label = "truncated sequence at the end", .utf8 = "a\xE5\xB7", .utf16 = u"a\uFFFD"},
      {.label = "overlong slash", .utf8 = "\xC0\xAF", .utf16 = u"\uFFFD\uFFFD"},
      {.label = "unpaired surrogate as Windows text carries it",
       .utf8 = "\xED\xA0\x80",
       .utf16 = u"\xD800"},
      {.label = "above U+10FFFF", .utf8 = "\xF4\x90\x80\x80", .utf16 = u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(VnBase::Utf8ToUtf16(c.utf8), c.utf16);
  }
  // Going back, the pair D83D DE00 is U+1F600 and takes four bytes, and U+00F6 takes two.
  EXPECT_EQ(VnBase::Utf16ToUtf8(u"\xD83D\xDE00\u00F6"), "\xF0\x9F\x98\x80\xC3\xB6");
}

// Text read from Windows and written back must not change, even when it is
// not valid Unicode: a PATH edit would otherwise rewrite the user's other
// entries, and a folder entry would come back under another name.
TEST(TextConversion, UnpairedSurrogatesComeBackUnchanged) {
  struct Case {
    const char* label;
    std::u16string utf16;
    std::string utf8;
  };
  // A lone surrogate is written as an ordinary three-byte sequence: D83D splits into the bits D,
  // 20 and 3D and becomes ED A0 BD. A pair in the right order must be joined first, or it would
  // come out as six bytes. In the wrong order the halves stay separate.
  const Case kCases[] = {
      {.label = "lone high surrogate", .utf16 = u"a\xD83Dz", .utf8 = "a\xED\xA0\xBDz"},
      {.label = "lone low surrogate", .utf16 = u"\xDE00", .utf8 = "\xED\xB8\x80"},
      {.label = "high surrogate at the end", .utf16 = u"C:\\x\xDBFF", .utf8 = "C:\\x\xED\xAF\xBF"},
      {.label = "pair in the wrong order",
       .utf16 = u"\xDE00\xD83D",
       .utf8 = "\xED\xB8\x80\xED\xA0\xBD"},
      {.label = "valid pair stays four bytes",
       .utf16 = u"\xD83D\xDE00",
       .utf8 = "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(VnBase::Utf16ToUtf8(c.utf16), c.utf8);
    // The round trip matters beyond the fixed bytes above, since a replacement character in either
    // direction would lose the original unit.
    EXPECT_EQ(VnBase::Utf8ToUtf16(VnBase::Utf16ToUtf8(c.utf16)), c.utf16);
  }
}

}  // namespace
}  // namespace VnUtils
