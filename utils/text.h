// UTF-8 <-> UTF-16 conversion for the Win32 boundary.
//
// The logic keeps text in UTF-8 and converts at each W call. Both directions
// never fail: malformed input (a bad UTF-8 sequence, an overlong form, an
// encoded surrogate, a lone UTF-16 surrogate) becomes U+FFFD, one per
// maximal bad subpart, so a broken path still shows in a message and never
// crashes the conversion.
#pragma once

#include <string>
#include <string_view>

namespace VnUtils {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// ASCII-only case folding ('a'..'z' to 'A'..'Z'); every other byte or unit
// is kept, which is the comparison the install list and PATH rules ask for.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Win32 paths take "/" as well as "\\" between names.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
constexpr bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace VnUtils
