// The worker stage: the staged copy uninstalls the installation folder.
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "base/path_rules.h"
#include "uninstall/program.h"
#include "uninstall/self_removal.h"
#include "base/text.h"
#include "utils/utils.h"

namespace VnUninstall {

namespace {

using VnUtils::Utils;

// Runs the elevation companion on installDir and waits for it. Returns its
// exit code (0 when none can be had), or nothing when it could not start.
std::optional<platform::DWORD> RunCompanion(std::string_view installDir,
                                            std::string_view companionPath) {
  const std::u16string path = VnUtils::Utf8ToUtf16(companionPath);
  // The shell may expand %NAME% in the file it is given (Wine's does,
  // whatever the mask says) and so start another program with the rights
  // asked for. Such a path is named from the current folder instead, the
  // temp folder the launcher gave us; when even that name holds one, the
  // companion is not started and the final pass reports what needs rights.
  std::u16string file = path;
  if (companionPath.find('%') != std::string_view::npos) {
    auto relative = VnUtils::NameFromParentFolder(companionPath);
    if (!relative || relative->find('%') != std::string::npos) return std::nullopt;
    file = VnUtils::Utf8ToUtf16(*relative);
  }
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
  platform::DeleteFileW(path.c_str());  // the staged copy; nothing else uses it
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

  auto ownFolder = VnUtils::FolderPart(ownPath);
  ScheduleSelfRemoval(ownPath, ownFolder ? *ownFolder : std::string_view());
  return static_cast<int>(exitCode);
}

}  // namespace VnUninstall
