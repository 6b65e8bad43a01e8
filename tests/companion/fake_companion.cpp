/*
 * Builds the handler that answers program starts: a shell start of VornInstallElevated has its
 * folder parsed from the parameters and goes through FinishUninstall between the two elevate
 * calls, and the result of FinishUninstall becomes the exit code.
 */
#include "tests/companion/fake_companion.h"

#include <string>

#include "tests/companion/companion_steps.h"
#include "uninstall/command_line.h"

namespace vorn_companion {

namespace fake = platform::fake;

fake::LaunchHandler FakeCompanion(std::function<void(bool elevated)> elevate) {
  return [elevate = std::move(elevate)](const fake::ProcessLaunch& launch) -> platform::DWORD {
    if (!launch.viaShell || launch.file.find("VornInstallElevated") == std::string::npos) return 0;
    // Read back as the program reads its own command line.
    const std::string folder = FolderArgument(
        VnUninstall::SplitCommandLine("companion " + launch.parameters.value_or("")));
    if (elevate) elevate(true);
    // Key deletion is passed in as a callback, whose machine flag picks the hive.
    const int code = FinishUninstall(folder, [](bool machine, const std::string& subKey) {
      fake::EraseKey(machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser, subKey);
    });
    if (elevate) elevate(false);
    return static_cast<platform::DWORD>(code);
  };
}

}  // namespace vorn_companion
