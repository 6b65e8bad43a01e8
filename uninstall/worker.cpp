// The worker stage: the staged copy uninstalls the installation folder.
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "uninstall/paths.h"
#include "uninstall/program.h"
#include "uninstall/self_removal.h"
#include "utils/text.h"
#include "utils/utils.h"

namespace VnUninstall {

namespace {

using VnUtils::Utils;

// Runs the elevation companion on installDir and waits for it. Returns its
// exit code (0 when none can be had), or nothing when it could not start.
std::optional<platform::DWORD> RunCompanion(std::string_view installDir,
                                            std::string_view companionPath) {
  const std::u16string file = VnUtils::Utf8ToUtf16(companionPath);
  const std::u16string parameters =
      VnUtils::Utf8ToUtf16("-uninstall=\"" + std::string(installDir) + "\"");
  platform::SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask =
      platform::kSeeMaskNoCloseProcess | platform::kSeeMaskNoAsync | platform::kSeeMaskFlagNoUi;
  info.lpVerb = u"Open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = platform::kSwHide;
  if (!platform::ShellExecuteExW(&info)) return std::nullopt;

  platform::UniqueProcessHandle process(info.hProcess);
  platform::DWORD exitCode = 0;
  if (platform::WaitForSingleObject(process.Get(), platform::kInfinite) == platform::kWaitObject0 ||
      platform::WaitForSingleObject(process.Get(), platform::kInfinite) == platform::kWaitObject0) {
    platform::DWORD code = 0;
    if (platform::GetExitCodeProcess(process.Get(), &code)) exitCode = code;
  }
  platform::DeleteFileW(file.c_str());  // the staged copy; nothing else uses it
  return exitCode;
}

}  // namespace

int RunWorker(std::string_view installDir, std::string_view ownPath,
              std::string_view companionPath) {
  platform::DWORD exitCode = kExitSuccess;

  // The first pass also finds out whether rights are lacking; what it met
  // otherwise is met again, and reported, by the final pass.
  auto firstPass =
      Utils::UninstallPass(installDir, /*firstPass=*/true, /*includeUserEntries=*/true);
  const bool needsElevation = !firstPass && firstPass.error() == Utils::Error::AccessDenied();

  std::optional<platform::DWORD> companion;
  if (needsElevation) companion = RunCompanion(installDir, companionPath);
  if (companion) {
    exitCode = *companion;
  } else if (!Utils::Uninstall(installDir)) {
    exitCode = kExitUninstallFailed;
  }

  const std::u16string wideInstallDir = VnUtils::Utf8ToUtf16(installDir);
  platform::RemoveDirectoryW(wideInstallDir.c_str());  // only when empty by now

  if (exitCode == kExitSuccess) {
    platform::MessageBoxA(nullptr, "Vorn Development Tools have been uninstalled.",
                          "UNINSTALL COMPLETED", platform::kMbOk);
  }

  auto ownFolder = FolderPart(ownPath);
  ScheduleSelfRemoval(ownPath, ownFolder ? *ownFolder : std::string_view());
  return static_cast<int>(exitCode);
}

}  // namespace VnUninstall
