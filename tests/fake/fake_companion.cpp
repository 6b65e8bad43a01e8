/*
 * Plays the elevated companion for the in-memory Windows. The launch handler cuts the folder out
 * of the parameters, and FinishUninstall first deletes registry keys named in its install list,
 * then uninstalls the folder. That order matters, because the uninstall takes the list away with
 * the rest.
 */
#include "tests/fake/fake_companion.h"

#include <string>
#include <string_view>

#include "base/install_line.h"
#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "utils/installed_files.h"
#include "utils/utils.h"

namespace vorn_test {

namespace {

namespace fake = platform::fake;

// What RegDeleteTree does with rights: the key goes with everything below it.
void DeleteKeyTree(platform::HKEY root, std::string_view subKey) {
  // Software\Vorn gives the parent Software and the leaf Vorn, erased as VORN; a name without a
  // backslash is looked for directly under root.
  const auto cut = subKey.rfind('\\');
  const std::string_view parent = cut == std::string_view::npos ? "" : subKey.substr(0, cut);
  const std::string_view leaf = cut == std::string_view::npos ? subKey : subKey.substr(cut + 1);
  std::string upper;
  for (char c : leaf) upper.push_back(VnUtils::AsciiUpper(c));
  if (fake::RegKey* key = fake::FindKey(root, parent)) key->subkeys.erase(upper);
}

bool FinishUninstall(const std::string& folder) {
  VnUtils::InstalledFiles list;
  // A list that cannot be loaded skips the keys only; the uninstall still runs and decides the
  // result.
  if (list.Load(VnUtils::InstallListPath(folder))) {
    for (const std::string& text : list.lines) {
      const auto line = VnUtils::ParseListedLine(text);
      if (!line || line->user || line->rest.empty()) continue;
      if (line->kind == VnUtils::LineKind::MachineKey) {
        DeleteKeyTree(platform::kHkeyLocalMachine, line->rest);
      } else if (line->kind == VnUtils::LineKind::UserKey) {
        DeleteKeyTree(platform::kHkeyCurrentUser, line->rest);
      }
    }
  }
  return VnUtils::Utils::Uninstall(folder).has_value();
}

}  // namespace

void UseFakeCompanion(std::function<void(bool standard)> standardUser) {
  fake::SetLaunchHandler([standardUser = std::move(standardUser)](
                             const fake::ProcessLaunch& launch) -> platform::DWORD {
    if (launch.file.find("VornInstallElevated") == std::string::npos) return 0;
    // -uninstall="<folder>"
    const std::string parameters = launch.parameters.value_or("");
    // For -uninstall="C:\App" the quotes stand at 11 and 18, so the six characters from 12 on are
    // taken.
    const auto open = parameters.find('"');
    const std::string folder = parameters.substr(open + 1, parameters.rfind('"') - open - 1);
    if (standardUser) standardUser(false);
    const bool done = FinishUninstall(folder);
    if (standardUser) standardUser(true);
    return done ? 0 : 2;
  });
}

}  // namespace vorn_test
