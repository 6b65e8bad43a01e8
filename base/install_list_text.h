// install.lst as text, without any I/O: the byte-order mark, the decoding and
// the line ends. The caller feeds the file's bytes in the pieces it read them
// in and takes out numbered lines; the uninstaller and the list checker both
// read through this one reader, so they can never disagree about a line.
//
// The file's start chooses the decoding: EF BB BF is skipped and the rest is
// UTF-8; FF FE is skipped and the rest is UTF-16 LE, converted to UTF-8 (a
// lone surrogate, and an odd last byte, become U+FFFD); anything else, FE FF
// included, is taken byte for byte. A line ends at CR, at LF, or at CR LF,
// also when the two arrive in separate pieces; the last line needs no line
// end. Line ends are not part of a line and nothing else is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace VnBase {

enum class ListMark {
  None,     // no mark recognised: the bytes as they are
  Utf8,     // EF BB BF
  Utf16Le,  // FF FE
};

struct ListLine {
  // 1-based, counting empty lines too, as an editor numbers them. A line end
  // ends a line: "a\n" is one line, "a\n\n" two (the second empty).
  std::size_t number = 0;
  // UTF-8 without its line end. Valid until the next Feed() or Finish().
  std::string_view text;
  bool bytesAsRead = true;  // no UTF-16 decoding: text is the file's bytes
  bool badUtf16 = false;    // a lone surrogate (kept) or an odd last byte (U+FFFD)

  // The line's bytes in the file were not valid in its encoding: not UTF-8
  // (no mark, or the UTF-8 mark), or not UTF-16 (a lone surrogate, the odd
  // last byte). Decided only when asked, so readers that never ask pay nothing.
  [[nodiscard]] bool Malformed() const;
};

class InstallListText {
 public:
  // Hands over the next bytes of the file. Lines seen before are no longer
  // valid afterwards.
  void Feed(std::string_view bytes);
  // The end of the file: what follows the last line end is a last line.
  void Finish();
  // The next whole line, or nothing until more bytes (or the end) arrive.
  std::optional<ListLine> Next();

  // Known once three bytes, or the end, have been fed.
  [[nodiscard]] ListMark Mark() const { return mark_; }
  // UTF-16 whose byte count after the mark is odd; known after Finish().
  [[nodiscard]] bool OddUtf16Length() const { return oddUtf16Length_; }

 private:
  enum class Mode { Undecided, Bytes, Utf16 };

  void DropHandedOut();
  void Decide();
  void Pass(std::string_view bytes);
  void DecodeUnits(std::size_t count);
  void AppendBadUnit();

  Mode mode_ = Mode::Undecided;
  ListMark mark_ = ListMark::None;
  std::string head_;           // the first bytes while the mark is undecided
  std::string text_;           // decoded text not yet handed out entirely
  std::size_t at_ = 0;         // where the next line starts in text_
  std::size_t scanned_ = 0;    // text_ from at_ to here holds no line end
  std::uint64_t dropped_ = 0;  // bytes of decoded text dropped before text_
  bool afterCr_ = false;       // the last line ended in a CR at the end of text_
  bool finished_ = false;
  std::size_t lineNumber_ = 0;
  std::u16string units_;  // UTF-16 units not yet decoded
  std::uint8_t low_ = 0;
  bool oddByte_ = false;
  bool oddUtf16Length_ = false;
  std::deque<std::uint64_t> badAt_;  // where bad UTF-16 stands, in decoded offsets
};

// The length of the well-formed UTF-8 sequence that starts text[at] (1 to 4),
// or 0 when none does (a stray continuation byte, an overlong form, an
// encoded surrogate, a value above U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

bool IsValidUtf8(std::string_view text);

}  // namespace VnBase
