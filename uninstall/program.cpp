#include "uninstall/program.h"
#include "uninstall/own_path.h"

#include "base/path_rules.h"
#include "base/text.h"
#include "platform/windows.h"
#include "uninstall/command_line.h"
#include "utils/random.h"

namespace VnUninstall {

namespace {

constexpr std::string_view kCompanionName = "VornInstallElevated.exe";

}  // namespace

int Program::Start() {
  // The staged copies run from a user-writable temp folder, one of them
  // elevated: system DLLs come from System32 only, never from beside us.
  platform::SetDefaultDllDirectories(platform::kLoadLibrarySearchSystem32);
  VnUtils::ProcessRandom::Initialize();
  const auto args = SplitCommandLine(VnBase::Utf16ToUtf8(platform::GetCommandLineW()));
  return Main(args);
}

int Program::Main(const std::vector<std::string>& args) {
  // Without its own path the program cannot tell where it is installed; it
  // must not guess, so it ends with a launcher failure and touches nothing.
  auto ownPath = OwnPath();
  if (!ownPath) return kExitLauncherFailed;
  std::string companionPath;
  if (auto folder = VnBase::FolderPart(*ownPath)) companionPath = std::string(*folder);
  companionPath += '\\';
  companionPath += kCompanionName;

  if (args.empty()) return RunLauncher(*ownPath, companionPath);
  return RunWorker(args.front(), *ownPath, companionPath);
}

}  // namespace VnUninstall
