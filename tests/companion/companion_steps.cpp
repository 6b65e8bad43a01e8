#include "tests/companion/companion_steps.h"

#include "base/install_line.h"
#include "utils/installed_files.h"
#include "utils/utils.h"

namespace vorn_companion {

namespace {

constexpr std::string_view kOption = "-uninstall=";

}  // namespace

std::string FolderArgument(const std::vector<std::string>& args) {
  if (args.empty() || !args[0].starts_with(kOption)) return {};
  return args[0].substr(kOption.size());
}

int FinishUninstall(
    std::string_view folder,
    const std::function<void(bool machine, const std::string& subKey)>& deleteKeyTree) {
  if (folder.empty()) return 87;
  // What needed rights in the first pass: the keys, removed with their subkeys.
  VnUtils::InstalledFiles list;
  if (list.Load(VnUtils::InstallListPath(folder))) {
    for (const auto& text : list.lines) {
      // User entries are the worker's: this may run as another account.
      const auto line = VnUtils::ParseListedLine(text);
      if (!line || line->user) continue;
      if (line->kind != VnUtils::LineKind::MachineKey && line->kind != VnUtils::LineKind::UserKey) {
        continue;
      }
      if (line->rest.empty()) continue;  // never a whole root
      deleteKeyTree(line->kind == VnUtils::LineKind::MachineKey, std::string(line->rest));
    }
  }
  return VnUtils::Utils::Uninstall(folder) ? 0 : 2;
}

}  // namespace vorn_companion
