// Taking one entry out of a PATH value.
//
// Input: a steering byte, then either (bit 0 clear) a length byte, that many
// bytes for the entry and the value; or (bit 0 set) the value alone, the
// entry then being one of its segments (bits 1..7 say which) with the case
// of its letters swapped, so that removals are tried as often as misses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_list.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using vorn_fuzz::Escaped;
using vorn_fuzz::Require;

std::vector<std::string> Segments(std::string_view value) {
  std::vector<std::string> segments(1);
  for (const char c : value) {
    if (c == ';') {
      segments.emplace_back();
    } else {
      segments.back() += c;
    }
  }
  return segments;
}

std::string Joined(const std::vector<std::string>& segments, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (i > from) out += ';';
    out += segments[i];
  }
  return out;
}

char SwapCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && SwapCase(a[i]) != b[i]) return false;
  }
  return true;
}

void Check(std::string_view value, std::string_view entry) {
  const std::optional<std::string> result = VnBase::RemovePathSegment(value, entry);
  const auto details = [&] {
    return "value: " + Escaped(value) + "\nentry: " + Escaped(entry) +
           "\nresult: " + (result ? Escaped(*result) : "nullopt");
  };

  if (entry.find(';') != std::string_view::npos) {
    Require(!result, "an entry holding ';' matches nothing", details);
    return;
  }

  const auto segments = Segments(value);
  std::size_t match = 0;
  while (match < segments.size() && !SameIgnoringAsciiCase(segments[match], entry)) ++match;
  if (match == segments.size()) {
    Require(!result, "nothing is removed when no segment matches", details);
    return;
  }
  Require(result.has_value(), "a matching segment is removed", details);

  // The value without the first matching segment and the ';' before it (the
  // first segment has none, so the ';' after it is left at the front); a
  // ';' left at the front is then dropped.
  std::vector<std::string> kept = segments;
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(match));
  std::string expected;
  if (match == 0) {
    expected = segments.size() > 1 ? ";" + Joined(kept) : "";
  } else {
    expected = Joined(kept);
  }
  if (expected.starts_with(';')) expected.erase(0, 1);
  Require(*result == expected, "exactly the first matching segment goes, the rest stay in order",
          [&] { return details() + "\nexpected: " + Escaped(expected); });

  // Seen as segments: the others in order, less at most an empty first one.
  const auto after = Segments(*result);
  const bool lostEmptyFirst = !kept.empty() && kept.front().empty() &&
                              after == std::vector<std::string>(kept.begin() + 1, kept.end());
  Require(after == kept || lostEmptyFirst || (kept.empty() && *result == ""),
          "the other segments are kept in order", details);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::Input input(data, size);
  const std::uint8_t steer = input.Byte();
  if ((steer & 1) == 0) {
    const std::string_view entry = input.Take(input.Byte());
    Check(input.Rest(), entry);
    return 0;
  }
  const std::string_view value = input.Rest();
  const auto segments = Segments(value);
  std::string entry = segments[(steer >> 1) % segments.size()];
  for (char& c : entry) c = SwapCase(c);
  Check(value, entry);
  return 0;
}
