// The registry key that holds the persistent environment of one scope.
#pragma once

#include <expected>

#include "platform/unique_handle.h"
#include "utils/utils.h"

namespace VnUtils {

// The machine key (HKLM "SYSTEM\CurrentControlSet\Control\Session
// Manager\Environment") when machine is set, else the user key (HKCU
// "Environment"), opened to query and set values. The handle is owned and
// closed by the result. FailedToUpdateEnvironment when no usable handle comes
// back: the key is missing or the caller lacks the rights to write it.
std::expected<platform::UniqueKeyHandle, Utils::Error> OpenEnvironmentKey(bool machine);

}  // namespace VnUtils
