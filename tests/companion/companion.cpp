// A stand-in for the product's elevation companion, VornInstallElevated.exe,
// for the tests and the demo. It takes -uninstall="<folder>" as the worker
// passes it and finishes the uninstall of that folder the way an elevated
// program would: registry keys named by the list go with their subkeys, then
// the final pass runs. Exit 0 on success, 2 on failure.
//
// Test switches, read from the environment it inherits:
//   VORN_COMPANION_LOG=<file>        append the command line and the folder read
//   VORN_COMPANION_EXIT_CODE=<n>     do nothing and exit with n
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/install_line.h"
#include "base/text.h"
#include "uninstall/command_line.h"
#include "utils/installed_files.h"
#include "utils/utils.h"

namespace {

constexpr std::string_view kOption = "-uninstall=";

void Log(const std::string& commandLine, const std::string& folder) {
  const char* log = std::getenv("VORN_COMPANION_LOG");
  if (log == nullptr || *log == 0) return;
  std::ofstream out(log, std::ios::app | std::ios::binary);
  out << "command line: " << commandLine << "\nfolder: " << folder << "\n";
}

// What needed rights in the first pass: the keys, removed with their subkeys.
void DeleteListedKeys(const std::string& folder) {
  VnUtils::InstalledFiles list;
  if (!list.Load(VnUtils::InstallListPath(folder))) return;
  for (const auto& text : list.lines) {
    // User entries are the worker's: this may run as another account.
    const auto line = VnUtils::ParseListedLine(text);
    if (!line || line->user) continue;
    if (line->kind != VnUtils::LineKind::MachineKey && line->kind != VnUtils::LineKind::UserKey) {
      continue;
    }
    const std::string subKey(line->rest);
    if (subKey.empty()) continue;  // never a whole root
    ::RegDeleteTreeA(
        line->kind == VnUtils::LineKind::MachineKey ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
        subKey.c_str());
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string commandLine = VnUtils::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(::GetCommandLineW())));
  const auto args = VnUninstall::SplitCommandLine(commandLine);
  std::string folder;
  if (!args.empty() && args[0].starts_with(kOption)) folder = args[0].substr(kOption.size());
  Log(commandLine, folder);

  if (const char* code = std::getenv("VORN_COMPANION_EXIT_CODE"); code != nullptr && *code != 0) {
    return std::atoi(code);
  }
  if (folder.empty()) return 87;
  DeleteListedKeys(folder);
  return VnUtils::Utils::Uninstall(folder) ? 0 : 2;
}
