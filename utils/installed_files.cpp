#include "utils/installed_files.h"

#include <array>
#include <cstdint>

#include "base/text.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"

namespace VnUtils {

namespace {

constexpr platform::DWORD kBlockSize = 4096;

// The first CR or LF at or after from, or text.size(). A plain loop: the
// library's find_first_of searches the set once per byte.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '\r' && text[from] != '\n') ++from;
  return from;
}

// Cuts a stream of UTF-8 text into lines. A CR whose LF comes in the next
// chunk is still one line end, so the CR is remembered across chunks.
class LineSplitter {
 public:
  explicit LineSplitter(std::vector<std::string>& lines) : lines_(lines) {}

  void Feed(std::string_view text) {
    std::size_t i = 0;
    if (afterCr_ && !text.empty()) {
      afterCr_ = false;
      if (text[0] == '\n') i = 1;
    }
    while (i < text.size()) {
      const std::size_t end = FindLineEnd(text, i);
      if (end == text.size()) {
        current_.append(text.substr(i));
        return;
      }
      current_.append(text.substr(i, end - i));
      EndLine();
      i = end + 1;
      if (text[end] == '\r') {
        if (i == text.size()) {
          afterCr_ = true;
        } else if (text[i] == '\n') {
          ++i;
        }
      }
    }
  }

  // The last line needs no line end.
  void Finish() { EndLine(); }

 private:
  void EndLine() {
    if (!current_.empty()) lines_.push_back(std::move(current_));
    current_.clear();
  }

  std::vector<std::string>& lines_;
  std::string current_;
  bool afterCr_ = false;
};

// Turns the file's bytes into UTF-8 for the splitter, after the byte-order
// mark (if any) has chosen how.
class Decoder {
 public:
  explicit Decoder(LineSplitter& splitter) : splitter_(splitter) {}

  void Feed(std::string_view bytes) {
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

  void Finish() {
    if (mode_ == Mode::Undecided) Decide();
    if (mode_ == Mode::Utf16) {
      // A lone high surrogate or an odd last byte: one replacement character,
      // as the text conversion does for any broken input.
      if (oddByte_ || !units_.empty()) {
        if (oddByte_) units_.push_back(u'\xFFFD');
        splitter_.Feed(Utf16ToUtf8(units_));
      }
    }
    splitter_.Finish();
  }

 private:
  enum class Mode { Undecided, Bytes, Utf16 };

  void Decide() {
    std::string_view head = head_;
    if (head.starts_with("\xEF\xBB\xBF")) {
      mode_ = Mode::Bytes;
      head.remove_prefix(3);
    } else if (head.starts_with("\xFF\xFE")) {
      mode_ = Mode::Utf16;
      head.remove_prefix(2);
    } else {
      // FE FF (big-endian) included: the bytes are taken as they are.
      mode_ = Mode::Bytes;
    }
    Pass(head);
  }

  void Pass(std::string_view bytes) {
    if (mode_ == Mode::Bytes) {
      splitter_.Feed(bytes);
      return;
    }
    // UTF-16 LE: a unit or a surrogate pair may straddle two reads; the
    // unfinished part waits for the next chunk.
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
    if (complete > 0 && units_[complete - 1] >= 0xD800 && units_[complete - 1] <= 0xDBFF) {
      --complete;
    }
    splitter_.Feed(Utf16ToUtf8(std::u16string_view(units_).substr(0, complete)));
    units_.erase(0, complete);
  }

  LineSplitter& splitter_;
  Mode mode_ = Mode::Undecided;
  std::string head_;
  std::u16string units_;
  std::uint8_t low_ = 0;
  bool oddByte_ = false;
};

}  // namespace

std::expected<void, InstalledFiles::LoadError> InstalledFiles::Load(std::string_view path) {
  const std::u16string widePath = ToWindowsPath(path);
  // Shared for reading and writing: the installer (or an editor) may hold it.
  platform::UniqueFileHandle file(
      platform::CreateFileW(widePath.c_str(), platform::kGenericRead,
                            platform::kFileShareRead | platform::kFileShareWrite, nullptr,
                            platform::kOpenExisting, 0, nullptr));
  if (!file.IsValid()) {
    const platform::DWORD code = platform::GetLastError();
    if (platform::IsNotFound(code)) {
      return std::unexpected(LoadError::NotFound);
    }
    return std::unexpected(LoadError::CannotOpen);
  }

  LineSplitter splitter(lines);
  Decoder decoder(splitter);
  std::array<char, kBlockSize> block;
  for (;;) {
    platform::DWORD got = 0;
    if (!platform::ReadFile(file.Get(), block.data(), kBlockSize, &got, nullptr)) {
      // A list cut short is not the whole list: undoing only part of it
      // would leave items behind with nothing recording them. The line in
      // progress is dropped; whole lines read so far stay.
      return std::unexpected(LoadError::ReadFailed);
    }
    if (got == 0) break;
    decoder.Feed(std::string_view(block.data(), got));
  }
  decoder.Finish();
  return {};
}

}  // namespace VnUtils
