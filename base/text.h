// UTF-8 <-> UTF-16 for the Win32 boundary, and the ASCII-only comparisons
// that the install list and PATH rules ask for.
//
// The logic keeps text in UTF-8 and converts at each W call. What Windows
// gives (a file name, a registry value, the command line) may be UTF-16 that
// is not valid Unicode: an unpaired surrogate. It must come back unchanged
// when it is written back or named again, so an unpaired surrogate travels
// in UTF-8 as its own three bytes (the generalised UTF-8 that is identical
// to UTF-8 for every valid text): Utf8ToUtf16(Utf16ToUtf8(x)) == x for every
// x. Other malformed UTF-8 (a bad sequence, an overlong form, a value above
// U+10FFFF) never comes from Windows; it becomes U+FFFD, one per maximal bad
// subpart, so a broken path still shows in a message. Neither direction
// fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VnBase {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// text as UTF-16 little-endian bytes, the registry's form of a string, with
// one NUL unit after it when terminate is set.
std::vector<std::uint8_t> Utf16LeBytes(std::u16string_view text, bool terminate);
// The units of UTF-16 little-endian bytes; an odd last byte is left out.
std::u16string FromUtf16LeBytes(const std::uint8_t* bytes, std::size_t size);

// ASCII-only case folding ('a'..'z' to 'A'..'Z'); every other byte or unit
// is kept.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
// text with its ASCII letters upper-cased, the rest kept: the key under
// which names compare as Windows compares them.
std::string AsciiUppercase(std::string_view text);
std::u16string AsciiUppercase(std::u16string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace VnBase
