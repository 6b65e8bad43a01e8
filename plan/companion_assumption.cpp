#include "plan/companion_assumption.h"

#include "base/install_line.h"
#include "base/shared_keys.h"
#include "utils/installed_files.h"
#include "utils/utils.h"

namespace VnPlan {

namespace {

constexpr std::string_view kOption = "-uninstall=";

}  // namespace

std::string CompanionFolderArgument(const std::vector<std::string>& args) {
  if (args.empty() || !args[0].starts_with(kOption)) return {};
  return args[0].substr(kOption.size());
}

int FinishUninstallAsCompanion(
    std::string_view folder,
    const std::function<void(std::size_t index, bool machine, const std::string& subKey)>&
        deleteKeyTree) {
  if (folder.empty()) return 87;
  // What needed rights in the first pass: the keys, removed with their subkeys.
  VnUtils::InstalledFiles list;
  if (list.Load(VnBase::InstallListPath(folder))) {
    for (std::size_t index = 0; index < list.lines.size(); ++index) {
      // User entries are the worker's: this may run as another account.
      const auto line = VnBase::ParseListedLine(list.lines[index]);
      if (!line || line->user) continue;
      if (line->kind != VnBase::LineKind::MachineKey && line->kind != VnBase::LineKind::UserKey) {
        continue;
      }
      // A path Windows refuses names no key, and keys every program shares
      // (a root, its own subkeys, "Software\Microsoft") are not the list's.
      const std::optional<std::string> subKey = VnBase::ListedKeyPath(line->rest);
      if (!subKey || VnBase::IsSharedKey(*subKey)) continue;
      deleteKeyTree(index, line->kind == VnBase::LineKind::MachineKey, *subKey);
    }
  }
  return VnUtils::Utils::Uninstall(folder) ? 0 : 2;
}

}  // namespace VnPlan
