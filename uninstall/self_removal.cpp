#include "uninstall/self_removal.h"

#include <array>

#include "base/path_rules.h"
#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "uninstall/shell_start.h"

namespace VnUninstall {

namespace {

// What CMD.EXE would rewrite inside double quotes; '"' would end the quotes.
bool SafeForCmd(std::string_view text) {
  return text.find_first_of("%!\"") == std::string_view::npos;
}

// The command interpreter by its full path: the worker runs in the temp
// folder, and a search for a bare "CMD.EXE" would look in folders the user
// can write to (the staging folder, the current folder) before the system.
std::optional<std::u16string> CommandInterpreter() {
  std::array<char16_t, 4096> buffer{};
  const platform::UINT n =
      platform::GetSystemDirectoryW(buffer.data(), static_cast<platform::UINT>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  return std::u16string(buffer.data(), n) + u"\\CMD.EXE";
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
  auto relativeFile = VnBase::NameFromParentFolder(ownPath);
  auto parent = VnBase::FolderPart(ownFolder);
  auto folder = VnBase::FolderPart(ownPath);
  if (!relativeFile || !parent || !folder || *folder != ownFolder || !SafeForCmd(*relativeFile)) {
    return std::nullopt;
  }
  auto folderName = VnBase::FolderPart(*relativeFile);
  if (!folderName) return std::nullopt;
  return RemovalCommand{Parameters(*relativeFile, *folderName), std::string(*parent)};
}

void ScheduleSelfRemoval(std::string_view ownPath, std::string_view ownFolder) {
  auto command = MakeRemovalCommand(ownPath, ownFolder);
  if (!command) return;
  const auto interpreter = CommandInterpreter();
  if (!interpreter) return;  // the staged copy stays rather than run another CMD.EXE
  const std::u16string parameters = VnBase::Utf8ToUtf16(command->parameters);
  if (command->workDir) {
    // The shell expands %NAME% in a working directory too (seen under Wine),
    // so a folder that holds one goes to CreateProcessW, which takes it as
    // it is.
    std::u16string commandLine = u"\"" + *interpreter + u"\" " + parameters;
    const std::u16string workDir = VnBase::Utf8ToUtf16(*command->workDir);
    platform::STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = platform::kStartfUseShowWindow;
    startup.wShowWindow = platform::kSwHide;
    platform::PROCESS_INFORMATION info{};
    if (platform::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, 0,
                                 platform::kCreateNoWindow, nullptr, workDir.c_str(), &startup,
                                 &info)) {
      platform::UniqueProcessInformation started(info);  // closed at once, never waited for
    }
    return;
  }
  (void)ShellStartHidden(*interpreter, parameters);  // closed at once, never waited for
}

}  // namespace VnUninstall
