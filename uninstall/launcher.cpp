// The launcher stage: what runs when the user starts the uninstaller.
#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "uninstall/command_line.h"
#include "uninstall/program.h"
#include "utils/user_texts.h"
#include "utils/utils.h"

namespace VnUninstall {

namespace {

int Fail(const char* message) {
  platform::MessageBoxA(nullptr, message, VnUtils::kFailureCaption,
                        platform::kMbOk | platform::kMbIconError);
  return kExitLauncherFailed;
}

bool Copy(const std::string& from, const std::string& to) {
  const std::u16string wideFrom = VnBase::ToWindowsPath(from);
  const std::u16string wideTo = VnBase::ToWindowsPath(to);
  return platform::CopyFileW(wideFrom.c_str(), wideTo.c_str(), /*failIfExists=*/0) != 0;
}

}  // namespace

int RunLauncher(std::string_view ownPath, std::string_view companionPath) {
  const std::string confirm = VnUtils::ConfirmText();
  if (platform::MessageBoxA(nullptr, confirm.c_str(), VnUtils::kConfirmCaption,
                            platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes) {
    return kExitSuccess;
  }

  // The installation folder is the parent of the uninstaller's folder. An
  // uninstaller in a drive or share root has none; say so before anything is
  // created rather than hand the worker a made-up folder.
  auto ownFolder = VnBase::FolderPart(ownPath);
  auto installDir = ownFolder ? VnBase::FolderPart(*ownFolder) : ownFolder;
  if (!installDir) return Fail(VnUtils::kNoInstallationFolderText);

  auto staging = VnUtils::Utils::CreateStagingFolder();
  if (!staging) return Fail(VnUtils::kNoTempFolderText);

  const std::string stagedPath = *staging + "\\" + std::string(VnBase::FileName(ownPath));
  if (!Copy(std::string(ownPath), stagedPath)) return Fail(VnUtils::kCopyFailedText);
  const std::string stagedCompanion =
      *staging + "\\" + std::string(VnBase::FileName(companionPath));
  if (!Copy(std::string(companionPath), stagedCompanion)) {
    return Fail(VnUtils::kCompanionCopyFailedText);
  }

  // CreateProcessW may write into the command line, so it gets its own copy.
  std::u16string commandLine = VnBase::Utf8ToUtf16(WorkerCommandLine(stagedPath, *installDir));
  // Windows holds a process's current directory open without delete
  // sharing, so a worker that inherited ours (the uninstaller's own folder,
  // when started from a file manager) could never remove it. It works from
  // the temp folder instead, which is also where the staged companion and
  // the self-removal command are named from.
  auto tempFolder = VnBase::FolderPart(*staging);
  const std::u16string workDir = tempFolder ? VnBase::Utf8ToUtf16(*tempFolder) : std::u16string();
  platform::STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = platform::kStartfUseShowWindow;
  startup.wShowWindow = platform::kSwShowNoActivate;
  platform::PROCESS_INFORMATION info{};
  if (!platform::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr,
                                /*inheritHandles=*/1, 0, nullptr,
                                workDir.empty() ? nullptr : workDir.c_str(), &startup, &info)) {
    return Fail(VnUtils::kStartFailedText);
  }
  // The launcher never waits: the worker's outcome is its own to report.
  platform::UniqueProcessInformation started(info);
  return kExitSuccess;
}

}  // namespace VnUninstall
