// Utils::RemovePathEntry: one entry out of the stored machine or user PATH.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/path_list.h"
#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/environment_key.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

constexpr char16_t kPathName[] = u"Path";

// Writes text as "Path" in one call, so a refused write changes nothing.
platform::LONG WritePath(platform::HKEY key, std::string_view text, bool expand) {
  const std::vector<std::uint8_t> data = VnBase::Utf16LeBytes(VnBase::Utf8ToUtf16(text), true);
  return platform::RegSetValueExW(key, kPathName, 0,
                                  expand ? platform::kRegExpandSz : platform::kRegSz, data.data(),
                                  static_cast<platform::DWORD>(data.size()));
}

}  // namespace

std::expected<bool, platform::LONG> RemovePathEntryWithCode(bool machine, std::string_view entry) {
  // No "Path" (a user who never had one, or no environment key at all): the
  // entry is already gone, and nothing is written.
  const auto missing = static_cast<platform::LONG>(platform::kErrorFileNotFound);
  auto key = OpenEnvironmentKey(machine);
  if (!key) {
    if (key.error() == missing) return false;
    return std::unexpected(key.error());
  }

  const std::expected<StoredPath, platform::LONG> stored = ReadStoredPath(key->Get());
  if (!stored) {
    if (stored.error() == missing) return false;
    return std::unexpected(stored.error());
  }

  const std::optional<std::string> edited = VnBase::RemovePathSegment(stored->text, entry);
  if (!edited) return false;

  const platform::LONG written = WritePath(key->Get(), *edited, stored->expand);
  if (written != static_cast<platform::LONG>(platform::kErrorSuccess)) {
    return std::unexpected(written);
  }
  return true;
}

std::expected<bool, Utils::Error> Utils::RemovePathEntry(bool machine, std::string_view entry) {
  auto removed = RemovePathEntryWithCode(machine, entry);
  if (!removed) return std::unexpected(Error::FailedToUpdateEnvironment());
  return *removed;
}

}  // namespace VnUtils
