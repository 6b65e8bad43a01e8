// install.lst read from arbitrary bytes: whole, or cut short by a failing read.
//
// Input: a steering byte, a 16-bit offset, then the file. Steering bit 0 pads
// the text after its mark so that what follows straddles the first 4096-byte
// read (bits 2..7 say how far before the edge); bit 1 makes the reads fail
// once (offset mod (size + 2)) bytes are in, which past the end is no failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_windows.h"
#include "tests/fuzz/fuzz_support.h"
#include "utils/installed_files.h"

namespace {

namespace fake = platform::fake;
using VnUtils::InstalledFiles;
using vorn_fuzz::Escaped;
using vorn_fuzz::Require;

constexpr std::u16string_view kListPath = u"C:\\Vorn\\install.lst";
constexpr std::string_view kListPathUtf8 = "C:\\Vorn\\install.lst";
constexpr std::size_t kBlockSize = 4096;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 LE bytes as one piece: pairs joined, a lone surrogate kept as its
// own three bytes, an odd last byte one U+FFFD. Kept independent of the
// product's converter.
std::string DecodeUtf16(std::string_view bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                   (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);
    }
  }
  if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
  return out;
}

// The text the lines come from, as the mark says.
std::string Decode(std::string_view file) {
  if (file.starts_with(kUtf8Mark)) return std::string(file.substr(kUtf8Mark.size()));
  if (file.starts_with(kUtf16Mark)) return DecodeUtf16(file.substr(kUtf16Mark.size()));
  return std::string(file);
}

// Lines of text: cut at every CR and LF, empty pieces dropped (so CR LF needs
// no case of its own). Without the last piece when only ended lines count.
std::vector<std::string> Lines(std::string_view text, bool endedOnly) {
  std::vector<std::string> lines;
  std::string current;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      if (!current.empty()) lines.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!endedOnly && !current.empty()) lines.push_back(std::move(current));
  return lines;
}

// UTF-8 in which a surrogate may stand alone as its own three bytes: what
// UTF-16 that is not valid Unicode becomes.
bool IsGeneralisedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
      len = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;  // overlong
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;  // overlong
      if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (i + len > text.size()) return false;
    for (std::size_t j = 1; j < len; ++j) {
      const auto b = static_cast<std::uint8_t>(text[i + j]);
      if (b < (j == 1 ? lo : 0x80) || b > (j == 1 ? hi : 0xBF)) return false;
    }
    i += len;
  }
  return true;
}

std::string Removed(std::string_view text, std::string_view bytes) {
  std::string out;
  for (const char c : text) {
    if (bytes.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line;
  return out;
}

std::string Describe(std::string_view file, std::optional<std::uint64_t> failAfter,
                     const std::vector<std::string>& lines) {
  std::string out = "file (" + std::to_string(file.size()) + " bytes): " + Escaped(file);
  if (failAfter) out += "\nreads fail after " + std::to_string(*failAfter) + " bytes";
  out += "\nlines: " + Escaped(lines);
  return out;
}

void CheckWholeRead(std::string_view file) {
  InstalledFiles list;
  const auto loaded = list.Load(kListPathUtf8);
  const auto details = [&] { return Describe(file, std::nullopt, list.lines); };
  Require(loaded.has_value(), "a readable list loads", details);
  Require(fake::OpenHandleCount() == 0, "the list is closed after reading", details);
  for (const auto& line : list.lines) {
    Require(!line.empty(), "no line is empty", details);
    Require(line.find_first_of("\r\n") == std::string::npos, "no line holds CR or LF", details);
  }
  if (file.starts_with(kUtf16Mark)) {
    for (const auto& line : list.lines) {
      Require(IsGeneralisedUtf8(line), "a UTF-16 list gives generalised UTF-8 lines", details);
    }
  } else {
    // Bytes are taken as they are, after a UTF-8 mark if there is one.
    const std::string_view text =
        file.starts_with(kUtf8Mark) ? file.substr(kUtf8Mark.size()) : file;
    Require(Joined(list.lines) == Removed(text, "\r\n"),
            "the lines put together are the text without its line ends", details);
  }
  const auto expected = Lines(Decode(file), false);
  Require(list.lines == expected, "the lines are the text cut at CR and LF",
          [&] { return details() + "\nexpected: " + Escaped(expected); });
}

void CheckCutRead(std::string_view file, std::uint64_t failAfter) {
  InstalledFiles whole;
  if (!whole.Load(kListPathUtf8)) return;  // reported by CheckWholeRead

  InstalledFiles list;
  std::optional<VnUtils::InstalledFiles::LoadError> error;
  {
    fake::ScopedReadFailure failure(failAfter, platform::kErrorReadFault);
    if (auto loaded = list.Load(kListPathUtf8); !loaded) error = loaded.error();
  }
  const auto details = [&] { return Describe(file, failAfter, list.lines); };
  Require(fake::OpenHandleCount() == 0, "the list is closed after a failed read", details);

  if (failAfter > file.size()) {
    // The end is reached before the failure point: nothing fails.
    Require(!error.has_value(), "a read that ends before the failure succeeds", details);
    Require(list.lines == whole.lines, "a read that ends before the failure reads it all", details);
    return;
  }
  Require(error == InstalledFiles::LoadError::ReadFailed, "a failing read reports ReadFailed",
          details);
  Require(list.lines.size() <= whole.lines.size() &&
              std::equal(list.lines.begin(), list.lines.end(), whole.lines.begin()),
          "the lines before a failure are the first lines of the whole read",
          [&] { return details() + "\nwhole: " + Escaped(whole.lines); });

  // A line counts once its end has been read, not before.
  const std::string_view seen = file.substr(0, failAfter);
  const auto ended = Lines(Decode(seen), true);
  const auto withEnded = [&] { return details() + "\nended: " + Escaped(ended); };
  Require(list.lines.size() <= ended.size(), "no line whose end was not read is kept", withEnded);
  if (failAfter >= 3) {
    // Once three bytes are in, the mark is told and every ended line is kept.
    Require(list.lines == ended, "every line ended before the failure is kept", withEnded);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::Input input(data, size);
  const std::uint8_t steer = input.Byte();
  const std::uint16_t offset = input.Word();
  std::string file(input.Rest());

  if (steer & 1) {
    std::size_t mark = 0;
    if (file.starts_with(kUtf8Mark)) mark = kUtf8Mark.size();
    if (file.starts_with(kUtf16Mark)) mark = kUtf16Mark.size();
    const std::size_t beforeEdge = steer >> 2;
    file.insert(mark, kBlockSize - mark - beforeEdge, 'a');
  }

  fake::Reset();
  if (!fake::AddFile(kListPath, file)) vorn_fuzz::Fail("the list can be created", "");

  CheckWholeRead(file);
  if (steer & 2) CheckCutRead(file, offset % (file.size() + 2));
  return 0;
}
