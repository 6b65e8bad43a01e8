#include "uninstall/self_removal.h"

#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "base/path_rules.h"
#include "base/text.h"

namespace VnUninstall {

namespace {

// What CMD.EXE would rewrite inside double quotes; '"' would end the quotes.
bool SafeForCmd(std::string_view text) {
  return text.find_first_of("%!\"") == std::string_view::npos;
}

std::string Parameters(std::string_view file, std::string_view folder) {
  std::string p = "/D /C ping.exe -n 5 127.0.0.1 & del \"";
  p += file;
  p += "\" & rmdir \"";
  p += folder;
  p += '"';
  return p;
}

}  // namespace

std::optional<RemovalCommand> MakeRemovalCommand(std::string_view ownPath,
                                                 std::string_view ownFolder) {
  if (SafeForCmd(ownPath) && SafeForCmd(ownFolder)) {
    return RemovalCommand{Parameters(ownPath, ownFolder), std::nullopt};
  }
  // Run from the folder above ownFolder and name both relative to it.
  auto relativeFile = VnUtils::NameFromParentFolder(ownPath);
  auto parent = VnUtils::FolderPart(ownFolder);
  auto folder = VnUtils::FolderPart(ownPath);
  if (!relativeFile || !parent || !folder || *folder != ownFolder || !SafeForCmd(*relativeFile)) {
    return std::nullopt;
  }
  auto folderName = VnUtils::FolderPart(*relativeFile);
  if (!folderName) return std::nullopt;
  return RemovalCommand{Parameters(*relativeFile, *folderName), std::string(*parent)};
}

void ScheduleSelfRemoval(std::string_view ownPath, std::string_view ownFolder) {
  auto command = MakeRemovalCommand(ownPath, ownFolder);
  if (!command) return;
  const std::u16string parameters = VnUtils::Utf8ToUtf16(command->parameters);
  if (command->workDir) {
    // The shell expands %NAME% in a working directory too (seen under Wine),
    // so a folder that holds one goes to CreateProcessW, which takes it as
    // it is.
    std::u16string commandLine = u"CMD.EXE " + parameters;
    const std::u16string workDir = VnUtils::Utf8ToUtf16(*command->workDir);
    platform::STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = platform::kStartfUseShowWindow;
    startup.wShowWindow = platform::kSwHide;
    platform::PROCESS_INFORMATION info{};
    if (platform::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, 0,
                                 platform::kCreateNoWindow, nullptr, workDir.c_str(), &startup,
                                 &info)) {
      platform::UniqueProcessHandle thread(info.hThread);
      platform::UniqueProcessHandle process(info.hProcess);
    }
    return;
  }
  platform::SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask =
      platform::kSeeMaskNoCloseProcess | platform::kSeeMaskNoAsync | platform::kSeeMaskFlagNoUi;
  info.lpVerb = u"Open";
  info.lpFile = u"CMD.EXE";
  info.lpParameters = parameters.c_str();
  info.nShow = platform::kSwHide;
  if (platform::ShellExecuteExW(&info)) {
    platform::UniqueProcessHandle process(info.hProcess);  // closed at once, never waited for
  }
}

}  // namespace VnUninstall
