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
  auto key = OpenEnvironmentKey(machine);
  if (!key) return std::unexpected(key.error());

  const std::optional<StoredPath> stored = ReadStoredPath(key->Get());
  if (!stored) return std::unexpected(static_cast<platform::LONG>(platform::kErrorInvalidData));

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
