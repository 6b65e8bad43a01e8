// Starting a program through the shell, hidden, as the worker starts the
// elevation companion and the self-removal command.
#pragma once

#include <optional>
#include <string_view>

#include "platform/unique_handle.h"

namespace VnUninstall {

// ShellExecuteExW with the verb "Open", no owner window, no working
// directory, SW_HIDE, and SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC |
// SEE_MASK_FLAG_NO_UI: no dialog of the shell's own, and the call returns
// only once the program is started. The process handle, or nothing when the
// start failed.
std::optional<platform::UniqueProcessHandle> ShellStartHidden(std::u16string_view file,
                                                              std::u16string_view parameters);

}  // namespace VnUninstall
