/*
 * Converts text between UTF-8 and UTF-16, packs UTF-16 into little-endian bytes and back, and
 * folds ASCII case. Both converters walk their input once from the front and leave the encoding of
 * code points to the two Append helpers. Nothing is kept between calls. Malformed UTF-8 is
 * replaced rather than reported, so U+FFFD in the result is the caller's only sign of it.
 */
#include "base/text.h"

#include <cstdint>

namespace VnBase {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A surrogate value is below 0x10000 and goes out as the single unit it is. Above that, U+1F600
// less 0x10000 is 0xF600: its top ten bits (0x3D) give D83D, its low ten (0x200) give DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // No sequence gives more units than it has bytes (four bytes give two units), so this is enough
  // for the whole result.
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    // Length and the valid range of the second byte (which rules out
    // overlong forms and values above U+10FFFF).
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      // ED A0..BF is a surrogate: kept, since that is how Utf16ToUtf8
      // carries an unpaired one.
      len = 3;
      cp = b0 & 0x0F;
      // E0 80 to E0 9F would spell a value below 0x800, which has a shorter form.
      if (b0 == 0xE0) lo = 0xA0;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // j counts the bytes that fit so far, the lead included. In E2 82 41 it stops at 2: one U+FFFD
    // stands for E2 82, and 41 is read afresh as "A".
    std::size_t j = 1;
    for (; j < len && i + j < n; ++j) {
      const auto b = static_cast<std::uint8_t>(text[i + j]);
      const std::uint8_t min = j == 1 ? lo : 0x80;
      const std::uint8_t max = j == 1 ? hi : 0xBF;
      if (b < min || b > max) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (j == len) {
      AppendUtf16(out, cp);
    } else {
      AppendUtf16(out, kReplacement);
    }
    i += j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      // A surrogate without its partner takes the three-byte branch: D800 becomes ED A0 80, which
      // Utf8ToUtf16 turns back into D800.
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view text, bool terminate) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * (text.size() + 1));
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminate) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::u16string FromUtf16LeBytes(const std::uint8_t* bytes, std::size_t size) {
  // Rounding down keeps the loop inside the buffer: 5 bytes give 2 units. With size 0 or 1, bytes
  // is not read at all.
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return units;
}

std::string AsciiUppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::u16string AsciiUppercase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = AsciiUpper(c);
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different length cannot be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace VnBase
