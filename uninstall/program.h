// The entry class: the stage is chosen by the number of arguments alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace VnUninstall {

// Exit codes of the process.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitLauncherFailed = 1;
inline constexpr int kExitUninstallFailed = 2;

class Program {
 public:
  // Process start: restricts DLL loading to System32, seeds the process-wide
  // generator, reads GetCommandLineW into the argument list and runs Main.
  static int Start();

  // No argument: the launcher stage. One or more: the worker stage, with the
  // first as the installation folder (the rest are ignored). Returns the
  // process exit code.
  static int Main(const std::vector<std::string>& args);
};

// The launcher stage: confirm, stage the uninstaller and the companion, start
// the staged copy, return 0 (or 1 after a failure box). See launcher.cpp.
int RunLauncher(std::string_view ownPath, std::string_view companionPath);

// The worker stage: uninstall installDir, hand off to the companion when
// rights are lacking, report, schedule its own deletion. See worker.cpp.
int RunWorker(std::string_view installDir, std::string_view ownPath,
              std::string_view companionPath);

}  // namespace VnUninstall
