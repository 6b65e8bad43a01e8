// A stand-in for the product's elevation companion, VornInstallElevated.exe,
// for the tests and the demo: it does what the dry run assumes of the real
// one (plan/companion_assumption.h).
//
// Test switches, read from the environment it inherits:
//   VORN_COMPANION_LOG=<file>        append the command line and the folder read
//   VORN_COMPANION_EXIT_CODE=<n>     do nothing and exit with n
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/text.h"
#include "plan/companion_assumption.h"
#include "uninstall/command_line.h"

namespace {

void Log(const std::string& commandLine, const std::string& folder) {
  const char* log = std::getenv("VORN_COMPANION_LOG");
  if (log == nullptr || *log == 0) return;
  std::ofstream out(log, std::ios::app | std::ios::binary);
  out << "command line: " << commandLine << "\nfolder: " << folder << "\n";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string commandLine = VnBase::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(::GetCommandLineW())));
  const std::string folder =
      VnPlan::CompanionFolderArgument(VnUninstall::SplitCommandLine(commandLine));
  Log(commandLine, folder);

  if (const char* code = std::getenv("VORN_COMPANION_EXIT_CODE"); code != nullptr && *code != 0) {
    return std::atoi(code);
  }
  return VnPlan::FinishUninstallAsCompanion(
      folder, [](std::size_t, bool machine, const std::string& subKey) {
        // UTF-16: the A call would read the name in the ANSI code page.
        const std::u16string wide = VnBase::Utf8ToUtf16(subKey);
        ::RegDeleteTreeW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                         reinterpret_cast<const wchar_t*>(wide.c_str()));
      });
}
