/*
 * Builds the uppercase key under which names compare, looking up each non-ASCII UTF-16 unit in a
 * constant table of runs. WindowsUpper does the lookup; the UTF-16 functions apply it unit by
 * unit, while the UTF-8 one decodes a sequence, maps it and encodes it again.
 */
#include "base/windows_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/text.h"

namespace VnBase {

namespace {

// The units from first to last, both included, that share one delta. With first 0x100 and stride
// 2, 0x100 and 0x102 map but 0x101 does not. WindowsUpper divides by stride, so it must not be 0.
struct CaseRun {
  std::uint16_t first;
  std::uint16_t last;
  std::int32_t delta;
  std::uint16_t stride;
};

constexpr CaseRun kRuns[] = {
#include "base/windows_case_table.inc"
};

static_assert(std::is_sorted(std::begin(kRuns), std::end(kRuns),
                             [](const CaseRun& a, const CaseRun& b) { return a.last < b.first; }));

}  // namespace

char16_t WindowsUpper(char16_t unit) {
  if (unit < 0x80) return AsciiUpper(unit);
  // Finds the first run that does not end before unit. The unit may still lie in the gap ahead of
  // that run or between two of its strides, and is then kept.
  const auto run = std::lower_bound(std::begin(kRuns), std::end(kRuns), unit,
                                    [](const CaseRun& r, char16_t u) { return r.last < u; });
  if (run == std::end(kRuns) || unit < run->first || (unit - run->first) % run->stride != 0) {
    return unit;
  }
  return static_cast<char16_t>(unit + run->delta);
}

std::u16string WindowsUppercase(std::u16string_view name) {
  std::u16string upper(name);
  for (char16_t& unit : upper) unit = WindowsUpper(unit);
  return upper;
}

std::string WindowsUppercase(std::string_view name) {
  // Most names are ASCII, and then no decoding is needed.
  if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
    return AsciiUppercase(name);
  }
  // A two- or three-byte sequence is one unit of the plane that maps; what
  // does not decode (and four-byte sequences) stays as its bytes.
  std::string out;
  out.reserve(name.size());
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(name[at]); };
  const auto follows = [&](std::size_t at) {
    return at < name.size() && (byte(at) & 0xC0) == 0x80;
  };
  std::size_t i = 0;
  while (i < name.size()) {
    const unsigned char lead = byte(i);
    char32_t unit = 0;
    std::size_t length = 1;
    if (lead >= 0xC2 && lead < 0xE0 && follows(i + 1)) {
      unit = ((lead & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
      length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0 && follows(i + 1) && follows(i + 2) &&
               (lead != 0xE0 || byte(i + 1) >= 0xA0)) {
      unit = ((lead & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      length = 3;
    }
    // Length 1 means ASCII or a byte that starts no decodable sequence. Only this byte is passed
    // on, so the next one gets its own chance as a lead.
    if (length == 1) {
      out += static_cast<char>(AsciiUpper(static_cast<char>(lead)));
      ++i;
      continue;
    }
    const char32_t upper = WindowsUpper(static_cast<char16_t>(unit));
    // The length follows the mapped unit, not the source. "ä" (C3 A4) decodes to 0xE4, maps to
    // 0xC4 and is written as C3 84.
    if (upper < 0x800) {
      out += static_cast<char>(0xC0 | (upper >> 6));
    } else {
      out += static_cast<char>(0xE0 | (upper >> 12));
      out += static_cast<char>(0x80 | ((upper >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (upper & 0x3F));
    i += length;
  }
  return out;
}

bool SameWindowsName(std::string_view a, std::string_view b) {
  // Whole keys are compared because a mapping may change the number of UTF-8 bytes, so unequal
  // sizes of a and b prove nothing here.
  return WindowsUppercase(a) == WindowsUppercase(b);
}

bool SameWindowsName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return WindowsUpper(x) == WindowsUpper(y); });
}

}  // namespace VnBase
