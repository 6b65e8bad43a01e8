#include "utils/environment_key.h"

namespace VnUtils {

namespace {

constexpr const char* kMachineSubKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kUserSubKey = "Environment";

}  // namespace

std::expected<platform::UniqueKeyHandle, Utils::Error> OpenEnvironmentKey(bool machine) {
  platform::UniqueKeyHandle key;
  // Only the handle is trusted, not the return code: both null and
  // INVALID_HANDLE_VALUE mean there is nothing to work with.
  platform::RegOpenKeyExA(machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser,
                          machine ? kMachineSubKey : kUserSubKey, 0,
                          platform::kKeyQueryValue | platform::kKeySetValue, key.Receive());
  if (!key.IsValid()) return std::unexpected(Utils::Error::FailedToUpdateEnvironment());
  return key;
}

}  // namespace VnUtils
