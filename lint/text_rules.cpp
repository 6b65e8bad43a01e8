// The rules on a line's encoding and characters.
#include <algorithm>

#include "base/install_line.h"
#include "lint/line_rules.h"
#include "lint/shown.h"

namespace VnLint {

namespace {

using VnBase::ListLine;

// Takes a byte offset and words it as the character column a reader would count in an editor.
std::string At(std::string_view text, std::size_t at) {
  return "column " + std::to_string(Column(text, at));
}

// Gives the offset of the first byte that begins no valid sequence, or text.size() when there is
// none; CheckUtf8 calls it only after IsValidUtf8 has failed.
std::size_t FirstBadUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = VnBase::Utf8SequenceLength(text, i);
    if (length == 0) return i;
    i += length;
  }
  return text.size();
}

// Where a surrogate stands alone in decoded UTF-16: the reader keeps it as
// its own three bytes, ED A0..BF xx, which valid UTF-8 never holds.
std::size_t FirstLoneSurrogate(std::string_view text) {
  for (std::size_t at = text.find('\xED'); at != std::string_view::npos;
       at = text.find('\xED', at + 1)) {
    // ED alone proves nothing: ED 80 to ED 9F begin the ordinary characters U+D000 to U+D7FF. ED
    // A0 80, by contrast, is the lone surrogate U+D800.
    if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0) return at;
  }
  return std::string_view::npos;
}

void CheckBigEndianMark(const ListLine& line, const VnBase::InstallListText& reader,
                        LineFindings& out) {
  if (line.number != 1 || reader.Mark() != VnBase::ListMark::None) return;
  if (!line.text.starts_with("\xFE\xFF")) return;
  out.Add(Code::BigEndianMark,
          "the list begins with the UTF-16 big-endian mark FE FF, which is not recognised: save "
          "it as UTF-16 LE or UTF-8");
}

void CheckOddUtf16Length(bool last, const VnBase::InstallListText& reader, LineFindings& out) {
  if (!last || !reader.OddUtf16Length()) return;
  out.Add(Code::OddUtf16Length,
          "the list is UTF-16 with an odd number of bytes: its last byte is no character and ends "
          "this line as U+FFFD");
}

bool CheckTooLong(std::string_view text, LineFindings& out) {
  if (!ExceedsNameLimit(text)) return false;
  out.Add(Code::TooLong,
          "is longer than any name Windows takes (32,767 UTF-16 units): the line names no item");
  return true;
}

// Decoded UTF-16 is left to CheckSurrogates, because a lone surrogate kept as three bytes would
// fail this validation although Windows accepts the name.
void CheckUtf8(const ListLine& line, LineFindings& out) {
  // The mark's own bytes are told once, as the mark.
  if (!line.bytesAsRead || out.Has(Code::BigEndianMark) || VnBase::IsValidUtf8(line.text)) return;
  const std::size_t bad = FirstBadUtf8(line.text);
  out.Add(Code::InvalidUtf8, "holds bytes that are not UTF-8 (" + At(line.text, bad) +
                                 "): Windows gets other characters than the installer wrote");
}

void CheckSurrogates(const ListLine& line, LineFindings& out) {
  if (line.bytesAsRead) return;
  const std::size_t at = FirstLoneSurrogate(line.text);
  if (at == std::string_view::npos) return;
  out.Add(Code::UnpairedSurrogate,
          "holds a UTF-16 surrogate without its partner (" + At(line.text, at) +
              "): Windows takes such a name, and the uninstaller hands it over unchanged");
}

bool CheckNul(std::string_view text, LineFindings& out) {
  if (!VnBase::NamesNoItem(text)) return false;
  out.Add(Code::Nul, "holds a NUL character (" + At(text, text.find('\0')) +
                         "): Windows would read only the part before it, so the uninstaller "
                         "skips the whole line");
  return true;
}

void CheckControl(std::string_view text, LineFindings& out) {
  const auto control = std::find_if(text.begin(), text.end(), IsControl);
  if (control == text.end()) return;
  const auto at = static_cast<std::size_t>(control - text.begin());
  // The fixed "U+00" fits because IsControl accepts nothing above 0x7F, so two digits are enough:
  // a tab is shown as U+0009.
  out.Add(Code::ControlCharacter,
          "holds the control character U+00" + Hex2(static_cast<unsigned char>(*control)) + " (" +
              At(text, at) + "), which no file, key or variable name holds");
}

}  // namespace

// Has to run before CheckCharacters with the same findings, since CheckUtf8 looks there for
// BigEndianMark to avoid telling the same bytes twice.
void CheckListEncoding(const ListLine& line, bool last, const VnBase::InstallListText& reader,
                       LineFindings& out) {
  CheckOddUtf16Length(last, reader, out);
  CheckBigEndianMark(line, reader, out);
}

// False means that the line names no item, being too long or cut by a NUL. True does not mean that
// nothing was found: bad UTF-8, a lone surrogate or a control character is reported and the line
// still goes on to further checks.
bool CheckCharacters(const ListLine& line, LineFindings& out) {
  if (CheckTooLong(line.text, out)) return false;
  CheckUtf8(line, out);
  CheckSurrogates(line, out);
  if (CheckNul(line.text, out)) return false;
  CheckControl(VnBase::WithoutTrailingNuls(line.text), out);
  return true;
}

// Counts UTF-16 units without decoding: each byte that is not a continuation byte is one unit, and
// a lead byte from F0 up adds a second. So 40,000 bytes of two-byte characters are 20,000 units
// and pass, while 40,000 ASCII characters exceed the limit.
bool ExceedsNameLimit(std::string_view text) {
  // A unit takes at least one byte.
  if (text.size() <= kMaxNameUnits) return false;
  std::size_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;  // a surrogate pair
    if (units > kMaxNameUnits) return true;
  }
  return false;
}

// Counts from 1 and by character, skipping continuation bytes. For "é" followed by a control
// character, the control byte is at offset 2 and the column is 2. The offset must not be greater
// than text.size().
std::size_t Column(std::string_view text, std::size_t at) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

}  // namespace VnLint
