/*
 * Builds the launch handler that plays the companion inside the in-memory Windows: it reads the
 * folder from the launch, lifts the standard-user limits, finishes the uninstall and puts the
 * limits back.
 */
#include "plan/companion_run.h"

#include <utility>

#include "plan/companion_assumption.h"
#include "uninstall/command_line.h"

namespace VnPlan {

namespace fake = platform::fake;

fake::LaunchHandler AssumedCompanion(CompanionHooks hooks) {
  return [hooks = std::move(hooks)](const fake::ProcessLaunch& launch) -> platform::DWORD {
    if (launch.file.find("VornInstallElevated") == std::string::npos) return 0;
    // Its command line read back as the program reads its own.
    const std::string folder = CompanionFolderArgument(
        VnUninstall::SplitCommandLine("companion " + launch.parameters.value_or("")));
    // Kept to restore the caller's setting, which need not be a standard user.
    const bool standard = fake::IsStandardUser();
    fake::SetStandardUser(false);
    if (hooks.rights) hooks.rights(false);
    const int code = FinishUninstallAsCompanion(
        folder, [&hooks](std::size_t index, bool machine, const std::string& subKey) {
          const bool deleted = fake::EraseKey(
              machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser, subKey);
          if (hooks.keyTree) hooks.keyTree(index, machine, subKey, deleted);
        });
    if (hooks.rights) hooks.rights(true);
    fake::SetStandardUser(standard);
    return static_cast<platform::DWORD>(code);
  };
}

}  // namespace VnPlan
