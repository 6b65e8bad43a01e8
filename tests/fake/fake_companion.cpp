#include "tests/fake/fake_companion.h"

#include <string>

#include "tests/companion/companion_steps.h"
#include "uninstall/command_line.h"

namespace vorn_test {

namespace fake = platform::fake;

fake::LaunchHandler FakeCompanion(std::function<void(bool standard)> standardUser) {
  return [standardUser =
              std::move(standardUser)](const fake::ProcessLaunch& launch) -> platform::DWORD {
    if (launch.file.find("VornInstallElevated") == std::string::npos) return 0;
    // Its command line read back as the program reads its own.
    const std::string folder = vorn_companion::FolderArgument(
        VnUninstall::SplitCommandLine("companion " + launch.parameters.value_or("")));
    if (standardUser) standardUser(false);
    const int code = vorn_companion::FinishUninstall(folder, [](bool machine,
                                                                const std::string& subKey) {
      fake::EraseKey(machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser, subKey);
    });
    if (standardUser) standardUser(true);
    return static_cast<platform::DWORD>(code);
  };
}

void UseFakeCompanion(std::function<void(bool standard)> standardUser) {
  fake::SetLaunchHandler(FakeCompanion(std::move(standardUser)));
}

}  // namespace vorn_test
