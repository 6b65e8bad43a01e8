// Utils::RemovePathEntry: one entry out of the stored machine or user PATH.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/environment_key.h"
#include "utils/path_list.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

constexpr char16_t kPathName[] = u"Path";
constexpr platform::DWORD kFirstReadSize = 4096;

struct StoredPath {
  std::string text;  // UTF-8
  bool expand;       // REG_EXPAND_SZ: written back as such, %...% untouched
};

// Reads "Path" whole. nullopt when it is missing, unreadable or not a string.
std::optional<StoredPath> ReadPath(platform::HKEY key) {
  std::vector<std::uint8_t> buffer(kFirstReadSize);
  platform::DWORD size = kFirstReadSize;
  platform::DWORD type = 0;
  platform::LONG rc =
      platform::RegQueryValueExW(key, kPathName, nullptr, &type, buffer.data(), &size);
  // The value may grow between two queries; each refusal reports the size
  // it needs now.
  while (rc == static_cast<platform::LONG>(platform::kErrorMoreData)) {
    buffer.assign(size, 0);
    rc = platform::RegQueryValueExW(key, kPathName, nullptr, &type, buffer.data(), &size);
  }
  if (rc != static_cast<platform::LONG>(platform::kErrorSuccess)) return std::nullopt;
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return std::nullopt;
  if (size > buffer.size()) return std::nullopt;  // a size the buffer cannot hold: no data

  std::u16string wide = FromUtf16LeBytes(buffer.data(), size);
  // Only the terminating NUL goes; a NUL stored before it is part of the text.
  if (!wide.empty() && wide.back() == u'\0') wide.pop_back();
  return StoredPath{Utf16ToUtf8(wide), type == platform::kRegExpandSz};
}

// Writes text as "Path" in one call, so a refused write changes nothing.
bool WritePath(platform::HKEY key, std::string_view text, bool expand) {
  const std::vector<std::uint8_t> data = Utf16LeBytes(Utf8ToUtf16(text), true);
  return platform::RegSetValueExW(key, kPathName, 0,
                                  expand ? platform::kRegExpandSz : platform::kRegSz, data.data(),
                                  static_cast<platform::DWORD>(data.size())) ==
         static_cast<platform::LONG>(platform::kErrorSuccess);
}

}  // namespace

std::expected<bool, Utils::Error> Utils::RemovePathEntry(bool machine, std::string_view entry) {
  auto key = OpenEnvironmentKey(machine);
  if (!key) return std::unexpected(key.error());

  const std::optional<StoredPath> stored = ReadPath(key->Get());
  if (!stored) return std::unexpected(Error::FailedToUpdateEnvironment());

  const std::optional<std::string> edited = RemovePathSegment(stored->text, entry);
  if (!edited) return false;

  if (!WritePath(key->Get(), *edited, stored->expand)) {
    return std::unexpected(Error::FailedToUpdateEnvironment());
  }
  return true;
}

}  // namespace VnUtils
