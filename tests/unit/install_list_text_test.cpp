// The install list's reader without I/O: numbered lines, encodings, and the
// same result however the bytes are cut into pieces.
#include "base/install_list_text.h"

#include <gtest/gtest.h>

#include "tests/sandbox/sandbox.h"

#include <string>
#include <vector>

namespace VnUtils {
namespace {

// One line as the reader reported it. The text is an owned copy, so it outlives the reader, which
// is local to ReadInPieces.
struct Seen {
  std::size_t number;
  std::string text;
  bool malformed;
  // Lets whole vectors of lines be compared in one ASSERT_EQ, covering number, text and the
  // malformed flag.
  friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Seen. Without it
// a failure would print the raw bytes of the object.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << s.number << ":\"" << s.text << "\"" << (s.malformed ? " (malformed)" : "");
}

struct Read {
  std::vector<Seen> lines;
  VnBase::ListMark mark = VnBase::ListMark::None;
  bool odd = false;
};

// Feeds bytes in pieces that end at each of cuts, then the rest.
Read ReadInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  VnBase::InstallListText reader;
  Read out;
  // Drains the reader until it has no finished line left. It runs after each piece and once more
  // after Finish, which releases a last line that has no line end.
  const auto take = [&] {
    while (auto line = reader.Next()) {
      out.lines.push_back({line->number, std::string(line->text), line->Malformed()});
    }
  };
  std::size_t from = 0;
  // Cuts must ascend and stay within the input: a smaller one after a larger one would make cut -
  // from wrap around.
  for (std::size_t cut : cuts) {
    reader.Feed(bytes.substr(from, cut - from));
    take();
    from = cut;
  }
  reader.Feed(bytes.substr(from));
  take();
  reader.Finish();
  take();
  // Asked for after Finish, since an odd byte count is certain only once no more input can follow.
  out.mark = reader.Mark();
  out.odd = reader.OddUtf16Length();
  return out;
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(InstallListTextTest, LinesNumbersAndEncodingFacts) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<Seen> lines;
    VnBase::ListMark mark = VnBase::ListMark::None;
    bool odd = false;
  };
  const Case kCases[] = {
      {.label = "empty file", .bytes = "", .lines = {}},
      {.label = "a line end ends a line",
       .bytes = "a\r\nb\n",
       .lines = {{1, "a", false}, {2, "b", false}}},
      {.label = "empty lines are numbered",
       .bytes = "\na\r\n\r\n\rb",
       .lines = {{1, "", false}, {2, "a", false}, {3, "", false}, {4, "", false}, {5, "b", false}}},
      {.label = "LF CR is two line ends",
       .bytes = "a\n\rb",
       .lines = {{1, "a", false}, {2, "", false}, {3, "b", false}}},
      {.label = "UTF-8 mark",
       .bytes = "\xEF\xBB\xBF"
                "a\xC3\x84\n",
       .lines = {{1, "a\xC3\x84", false}},
       .mark = VnBase::ListMark::Utf8},
      {.label = "invalid UTF-8 on the second line",
       .bytes = "ok\nbad\xC3(\n\xED\xA0\x80",
       .lines = {{1, "ok", false}, {2, "bad\xC3(", true}, {3, "\xED\xA0\x80", true}}},
      {.label = "big-endian mark is kept and is no UTF-8",
       .bytes = "\xFE\xFF"
                "a",
       .lines = {{1,
                  "\xFE\xFF"
                  "a",
                  true}}},
      {.label = "UTF-16 LE",
       .bytes = vorn_test::Utf16LeList(u"a\u00C4\r\n\U0001D11E"),
       .lines = {{1, "a\xC3\x84", false}, {2, "\xF0\x9D\x84\x9E", false}},
       .mark = VnBase::ListMark::Utf16Le},
      // Kept as its own three bytes, as the shared conversion keeps it.
      {.label = "lone surrogate marks its own line only",
       .bytes = vorn_test::Utf16LeList(u"a\nb\xDC00"
                                       u"c\nd"),
       .lines = {{1, "a", false},
                 {2,
                  "b\xED\xB0\x80"
                  "c",
                  true},
                 {3, "d", false}},
       .mark = VnBase::ListMark::Utf16Le},
      {.label = "a real U+FFFD is well formed",
       .bytes = vorn_test::Utf16LeList(u"\uFFFD"),
       .lines = {{1, kFffd, false}},
       .mark = VnBase::ListMark::Utf16Le},
      {.label = "high surrogate at the end",
       .bytes = vorn_test::Utf16LeList(u"a\n\xD800"),
       .lines = {{1, "a", false}, {2, "\xED\xA0\x80", true}},
       .mark = VnBase::ListMark::Utf16Le},
      {.label = "odd length",
       .bytes = vorn_test::Utf16LeList(u"a\nb") + "c",
       .lines = {{1, "a", false}, {2, "b" + kFffd, true}},
       .mark = VnBase::ListMark::Utf16Le,
       .odd = true},
      {.label = "odd length after a line end",
       .bytes = vorn_test::Utf16LeList(u"a\n") + "c",
       .lines = {{1, "a", false}, {2, kFffd, true}},
       .mark = VnBase::ListMark::Utf16Le,
       .odd = true},
      {.label = "UTF-16 mark alone",
       .bytes = "\xFF\xFE",
       .lines = {},
       .mark = VnBase::ListMark::Utf16Le},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Whole, one byte at a time, and cut in two at every place.
    std::vector<std::vector<std::size_t>> cuttings = {{}};
    std::vector<std::size_t> bytewise;
    // Starts at 1 and stops before the size, so no cut leaves an empty piece. Five bytes give cuts
    // 1 to 4, and with the whole and the bytewise run that makes six readings. Some of them split
    // a mark, a CR LF or a surrogate pair.
    for (std::size_t i = 1; i < c.bytes.size(); ++i) {
      bytewise.push_back(i);
      cuttings.push_back({i});
    }
    cuttings.push_back(bytewise);
    for (const auto& cuts : cuttings) {
      const Read read = ReadInPieces(c.bytes, cuts);
      // Stops at the first wrong cutting, because the remaining ones would mostly repeat the same
      // failure.
      ASSERT_EQ(read.lines, c.lines) << "pieces: " << cuts.size() + 1;
      EXPECT_EQ(read.mark, c.mark);
      EXPECT_EQ(read.odd, c.odd);
    }
  }
}

TEST(InstallListTextTest, WholeLinesComeOutBeforeTheEnd) {
  VnBase::InstallListText reader;
  // A CR ends the line at once. The reader must not hold the line back to see whether an LF
  // follows, but it has to remember the CR for the next piece.
  reader.Feed("one\r");
  auto line = reader.Next();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->text, "one");
  EXPECT_FALSE(reader.Next().has_value());
  // The LF of the CR LF arrives later and ends nothing more.
  reader.Feed("\ntwo");
  EXPECT_FALSE(reader.Next().has_value());
  // "two" has no line end, so it stays pending until Finish declares the input complete.
  reader.Finish();
  line = reader.Next();
  ASSERT_TRUE(line.has_value());
  // A number of 3 here would mean the late LF had been counted as an empty line.
  EXPECT_EQ(line->number, 2u);
  EXPECT_EQ(line->text, "two");
  EXPECT_FALSE(reader.Next().has_value());
}

// This check is stricter than the conversion to UTF-16: an encoded surrogate is invalid here,
// although the converter carries it through unchanged.
TEST(InstallListTextTest, Utf8Validity) {
  struct Case {
    const char* label;
    std::string text;
    bool valid;
  };
  // In "a", E2, 82 the lead byte announces three bytes and just two are there, so a check that
  // stops at the end of the text without counting would wrongly accept it.
  const Case kCases[] = {
      {.label = "ASCII", .text = "bin\\vorn.exe", .valid = true},
      {.label = "two, three and four bytes",
       .text = "\xC3\x84\xE2\x82\xAC\xF0\x9D\x84\x9E",
       .valid = true},
      {.label = "stray continuation", .text = "\x80", .valid = false},
      {.label = "overlong slash", .text = "\xC0\xAF", .valid = false},
      {.label = "encoded surrogate", .text = "\xED\xB0\x80", .valid = false},
      {.label = "above U+10FFFF", .text = "\xF4\x90\x80\x80", .valid = false},
      {.label = "cut short at the end", .text = "a\xE2\x82", .valid = false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(VnBase::IsValidUtf8(c.text), c.valid);
  }
}

}  // namespace
}  // namespace VnUtils
