// The ANSI code page in which the in-memory Windows reads an A call's bytes.
#include <array>

#include "platform/fake/world.h"

namespace platform::fake {

namespace {

constexpr UINT kWindows1252 = 1252;
constexpr UINT kUtf8 = 65001;

// 0x80..0x9F of code page 1252; the bytes it leaves undefined map to the
// control character of the same number, as Windows' own table does. Every
// other byte is the Latin-1 character of its number.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::u16string FromAnsi(const char* bytes) {
  if (bytes == nullptr) return {};
  const std::string_view text(bytes);
  if (TheWorld().codePage == kUtf8) return VnBase::Utf8ToUtf16(text);
  std::u16string wide;
  wide.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    wide.push_back(byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char16_t{byte});
  }
  return wide;
}

bool SetAnsiCodePage(UINT codePage) {
  if (codePage != kWindows1252 && codePage != kUtf8) return false;
  TheWorld().codePage = codePage;
  return true;
}

}  // namespace platform::fake
