// Utils::RemovePathEntry: one entry out of the stored machine or user PATH.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/environment_key.h"
#include "utils/path_list.h"
#include "utils/text.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

constexpr char16_t kPathName[] = u"Path";

// Writes text as "Path" in one call, so a refused write changes nothing.
bool WritePath(platform::HKEY key, std::string_view text, bool expand) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::vector<std::uint8_t> data;
  data.reserve(2 * (wide.size() + 1));
  for (char16_t c : wide) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return platform::RegSetValueExW(key, kPathName, 0,
                                  expand ? platform::kRegExpandSz : platform::kRegSz, data.data(),
                                  static_cast<platform::DWORD>(data.size())) ==
         static_cast<platform::LONG>(platform::kErrorSuccess);
}

}  // namespace

std::expected<bool, Utils::Error> Utils::RemovePathEntry(bool machine, std::string_view entry) {
  auto key = OpenEnvironmentKey(machine);
  if (!key) return std::unexpected(key.error());

  const std::optional<StoredPath> stored = ReadStoredPath(key->Get());
  if (!stored) return std::unexpected(Error::FailedToUpdateEnvironment());

  const std::optional<std::string> edited = RemovePathSegment(stored->text, entry);
  if (!edited) return false;

  if (!WritePath(key->Get(), *edited, stored->expand)) {
    return std::unexpected(Error::FailedToUpdateEnvironment());
  }
  return true;
}

}  // namespace VnUtils
