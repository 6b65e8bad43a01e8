#include "base/install_list_text.h"

#include <algorithm>

#include "base/text.h"

namespace VnBase {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The first CR or LF at or after from, or text.size(). A plain loop: the
// library's find_first_of searches the set once per byte.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '\r' && text[from] != '\n') ++from;
  return from;
}

constexpr bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto b0 = static_cast<std::uint8_t>(text[at]);
  if (b0 < 0x80) return 1;
  // The valid range of the second byte rules out overlong forms, surrogates
  // and values above U+10FFFF, as the conversion to UTF-16 does.
  std::size_t length = 0;
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t j = 1; j < length; ++j) {
    const auto b = static_cast<std::uint8_t>(text[at + j]);
    if (b < (j == 1 ? lo : 0x80) || b > (j == 1 ? hi : 0xBF)) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool ListLine::Malformed() const { return bytesAsRead ? !IsValidUtf8(text) : badUtf16; }

void InstallListText::DropHandedOut() {
  text_.erase(0, at_);
  dropped_ += at_;
  scanned_ -= std::min(scanned_, at_);
  at_ = 0;
}

void InstallListText::Feed(std::string_view bytes) {
  // What was handed out is no longer needed.
  DropHandedOut();
  if (mode_ == Mode::Undecided) {
    // The mark can only be told once three bytes (or the end) are seen.
    const std::size_t take = std::min(bytes.size(), 3 - head_.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < 3) return;
    Decide();
  }
  Pass(bytes);
}

void InstallListText::Finish() {
  if (finished_) return;
  DropHandedOut();
  if (mode_ == Mode::Undecided) Decide();
  if (mode_ == Mode::Utf16) {
    // A high surrogate waiting for its partner that never came.
    DecodeUnits(units_.size());
    if (oddByte_) {
      oddUtf16Length_ = true;
      AppendBadUnit();
    }
  }
  finished_ = true;
}

void InstallListText::Decide() {
  std::string_view head = head_;
  if (head.starts_with("\xEF\xBB\xBF")) {
    mode_ = Mode::Bytes;
    mark_ = ListMark::Utf8;
    head.remove_prefix(3);
  } else if (head.starts_with("\xFF\xFE")) {
    mode_ = Mode::Utf16;
    mark_ = ListMark::Utf16Le;
    head.remove_prefix(2);
  } else {
    mode_ = Mode::Bytes;  // FE FF (big-endian) included: taken as it is
  }
  Pass(head);
  head_.clear();
}

void InstallListText::Pass(std::string_view bytes) {
  if (mode_ == Mode::Bytes) {
    text_.append(bytes);
    return;
  }
  // UTF-16 LE: a unit or a surrogate pair may straddle two pieces; the
  // unfinished part waits for the next one.
  units_.reserve(units_.size() + bytes.size() / 2 + 1);
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (!oddByte_) {
      low_ = b;
      oddByte_ = true;
      continue;
    }
    oddByte_ = false;
    units_.push_back(static_cast<char16_t>(low_ | (b << 8)));
  }
  std::size_t complete = units_.size();
  if (complete > 0 && IsHighSurrogate(units_[complete - 1])) --complete;
  DecodeUnits(complete);
}

// Decodes the first count units. A lone surrogate is kept as the shared
// conversion keeps it (its own three bytes: the line may name a file whose
// name holds one) and its place is marked for the checker. They are rare:
// the units between them go through in one piece each.
void InstallListText::DecodeUnits(std::size_t count) {
  const std::u16string_view units(units_.data(), count);
  std::size_t start = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u < 0xD800 || u > 0xDFFF) continue;
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
      continue;
    }
    text_.append(Utf16ToUtf8(units.substr(start, i - start)));
    badAt_.push_back(dropped_ + text_.size());
    text_.append(Utf16ToUtf8(units.substr(i, 1)));
    start = i + 1;
  }
  text_.append(Utf16ToUtf8(units.substr(start)));
  units_.erase(0, count);
}

void InstallListText::AppendBadUnit() {
  badAt_.push_back(dropped_ + text_.size());
  text_.append(kReplacementUtf8);
}

std::optional<ListLine> InstallListText::Next() {
  if (afterCr_) {
    // A CR ended the last line at the very end of the text so far: an LF
    // that opens the next piece belongs to the same line end.
    if (at_ == text_.size() && !finished_) return std::nullopt;
    afterCr_ = false;
    if (at_ < text_.size() && text_[at_] == '\n') ++at_;
  }
  // A line that spans many pieces is searched once, not once per piece.
  const std::size_t end = FindLineEnd(text_, std::max(at_, scanned_));
  scanned_ = end;
  if (end == text_.size() && (!finished_ || at_ == text_.size())) return std::nullopt;

  ListLine line;
  line.number = ++lineNumber_;
  line.text = std::string_view(text_).substr(at_, end - at_);
  line.bytesAsRead = mode_ != Mode::Utf16;
  const std::uint64_t lineEnd = dropped_ + end;
  while (!badAt_.empty() && badAt_.front() < lineEnd) {
    line.badUtf16 = true;
    badAt_.pop_front();
  }
  at_ = end;
  if (end < text_.size()) {
    ++at_;
    if (text_[end] == '\r') {
      if (at_ < text_.size()) {
        if (text_[at_] == '\n') ++at_;
      } else {
        afterCr_ = true;
      }
    }
  }
  return line;
}

}  // namespace VnBase
