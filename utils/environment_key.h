// The registry key that holds the persistent environment of one scope.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"
#include "utils/utils.h"

namespace VnUtils {

// The machine key (HKLM "SYSTEM\CurrentControlSet\Control\Session
// Manager\Environment") when machine is set, else the user key (HKCU
// "Environment"), opened with access: to query and set values unless a
// reader asks for less. The handle is owned and closed by the result.
// The registry's code when no usable handle comes back: the key is missing
// (2) or the caller lacks the rights asked for (5).
std::expected<platform::UniqueKeyHandle, platform::LONG> OpenEnvironmentKey(
    bool machine, platform::REGSAM access = platform::kKeyQueryValue | platform::kKeySetValue);

// Utils::RemovePathEntry and Utils::DeleteEnvironmentVariable with the
// registry's code of the step that failed (opening the key, reading or
// writing "Path", deleting the variable; kErrorInvalidData for a "Path" that
// is not text) instead of FailedToUpdateEnvironment, for the pass, which
// treats a refusal for rights apart. An entry of a "Path" that is not there
// (nor its key) is already gone: false, nothing written.
std::expected<bool, platform::LONG> RemovePathEntryWithCode(bool machine, std::string_view entry);
std::expected<bool, platform::LONG> DeleteEnvironmentVariableWithCode(bool machine,
                                                                      std::string_view name);

// The "Path" value of an environment key, as the PATH edit reads it.
struct StoredPath {
  std::string text;  // UTF-8, without the one terminating NUL
  bool expand;       // REG_EXPAND_SZ: written back as such, %...% untouched
};

// Reads "Path" whole from key (opened with KEY_QUERY_VALUE at least). The
// registry's code when it cannot: 2 when there is no such value;
// kErrorInvalidData for a value that is no string.
std::expected<StoredPath, platform::LONG> ReadStoredPath(platform::HKEY key);

}  // namespace VnUtils
