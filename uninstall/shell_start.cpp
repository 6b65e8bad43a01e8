/*
 * Launches a program through the shell and hands its process handle to the caller, to wait on or
 * drop.
 */
#include "uninstall/shell_start.h"

#include <string>

namespace VnUninstall {

std::optional<platform::UniqueProcessHandle> ShellStartHidden(std::u16string_view file,
                                                              std::u16string_view parameters) {
  // Views need not end in NUL; info points into these copies, so they must outlive the call.
  const std::u16string fileText(file);
  const std::u16string parameterText(parameters);
  platform::SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask =
      platform::kSeeMaskNoCloseProcess | platform::kSeeMaskNoAsync | platform::kSeeMaskFlagNoUi;
  info.lpVerb = u"Open";
  info.lpFile = fileText.c_str();
  info.lpParameters = parameterText.c_str();
  info.nShow = platform::kSwHide;
  if (!platform::ShellExecuteExW(&info)) return std::nullopt;
  // The shell can succeed without a new process; hProcess is then null.
  return platform::UniqueProcessHandle(info.hProcess);
}

}  // namespace VnUninstall
