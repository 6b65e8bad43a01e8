// The registry key that holds the persistent environment of one scope.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/unique_handle.h"
#include "utils/utils.h"

namespace VnUtils {

// The machine key (HKLM "SYSTEM\CurrentControlSet\Control\Session
// Manager\Environment") when machine is set, else the user key (HKCU
// "Environment"), opened with access: to query and set values unless a
// reader asks for less. The handle is owned and closed by the result.
// FailedToUpdateEnvironment when no usable handle comes back: the key is
// missing or the caller lacks the rights asked for.
std::expected<platform::UniqueKeyHandle, Utils::Error> OpenEnvironmentKey(
    bool machine, platform::REGSAM access = platform::kKeyQueryValue | platform::kKeySetValue);

// The "Path" value of an environment key, as the PATH edit reads it.
struct StoredPath {
  std::string text;  // UTF-8, without the one terminating NUL
  bool expand;       // REG_EXPAND_SZ: written back as such, %...% untouched
};

// Reads "Path" whole from key (opened with KEY_QUERY_VALUE at least).
// nullopt when it is missing, unreadable or not a string.
std::optional<StoredPath> ReadStoredPath(platform::HKEY key);

}  // namespace VnUtils
