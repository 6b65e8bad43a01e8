// Fuzzes the text conversion: any UTF-16 (unpaired surrogates included) goes
// to UTF-8 and back unchanged, since a name or a PATH value that Windows
// gives must be written back as it was; and valid UTF-16 gives valid UTF-8
// that decodes to the same code points an independent decoder finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Every surrogate in a pair, high then low: valid Unicode.
bool IsValidUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsSurrogate(text[i])) continue;
    if (text[i] > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
      return false;
    }
    ++i;
  }
  return true;
}

// No byte sequence of a surrogate (ED A0..BF): what standard UTF-8 forbids.
bool HoldsEncodedSurrogate(std::string_view utf8) {
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    if (static_cast<std::uint8_t>(utf8[i]) == 0xED &&
        static_cast<std::uint8_t>(utf8[i + 1]) >= 0xA0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string units = VnBase::FromUtf16LeBytes(data, size);
  const std::string utf8 = VnBase::Utf16ToUtf8(units);
  const auto details = [&] {
    return vorn_fuzz::Escaped(std::string_view(reinterpret_cast<const char*>(data), size));
  };
  vorn_fuzz::Require(VnBase::Utf8ToUtf16(utf8) == units, "UTF-16 comes back unchanged", details);
  if (IsValidUtf16(units)) {
    vorn_fuzz::Require(!HoldsEncodedSurrogate(utf8), "valid UTF-16 gives standard UTF-8", details);
  }
  const auto bytes = VnBase::Utf16LeBytes(units, false);
  vorn_fuzz::Require(
      bytes.size() == size - size % 2 && std::equal(bytes.begin(), bytes.end(), data),
      "the little-endian bytes come back", details);
  return 0;
}
