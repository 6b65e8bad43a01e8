// Utils::DeleteEnvironmentVariable and Utils::BroadcastEnvironmentChange.
#include <string>

#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/environment_key.h"
#include "utils/utils.h"

namespace VnUtils {

std::expected<bool, platform::LONG> DeleteEnvironmentVariableWithCode(bool machine,
                                                                      std::string_view name) {
  // The registry reads an empty value name as the key's unnamed default
  // value, and a name cut short at a NUL as another value: neither is the
  // variable asked for, and no variable can have such a name, so it is gone.
  if (name.empty() || name.find('\0') != std::string_view::npos) return true;

  auto key = OpenEnvironmentKey(machine);
  if (!key) return std::unexpected(key.error());

  // As it is, in UTF-16: no trimming, no case change, and no code page that
  // would read a non-ASCII name as another.
  const std::u16string wide = VnBase::Utf8ToUtf16(name);
  const platform::LONG rc = platform::RegDeleteValueW(key->Get(), wide.c_str());
  if (rc == static_cast<platform::LONG>(platform::kErrorSuccess) ||
      rc == static_cast<platform::LONG>(platform::kErrorFileNotFound)) {
    return true;
  }
  return std::unexpected(rc);
}

std::expected<bool, Utils::Error> Utils::DeleteEnvironmentVariable(bool machine,
                                                                   std::string_view name) {
  auto deleted = DeleteEnvironmentVariableWithCode(machine, name);
  if (!deleted) return std::unexpected(Error::FailedToUpdateEnvironment());
  return *deleted;
}

void Utils::BroadcastEnvironmentChange() {
  static constexpr char16_t kEnvironment[] = u"Environment";
  // Hung windows are skipped and each gets at most two seconds; whatever
  // comes back changes nothing, so neither the result nor the answer is read.
  platform::DWORD_PTR result = 0;
  platform::SendMessageTimeoutW(platform::kHwndBroadcast, platform::kWmSettingChange, 0,
                                reinterpret_cast<platform::LPARAM>(kEnvironment),
                                platform::kSmtoAbortIfHung, 2000, &result);
}

}  // namespace VnUtils
