#include "plan/plan_items.h"

#include "base/install_line.h"
#include "base/path_list.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/environment_key.h"

namespace VnPlan {

namespace {

using VnBase::InstallLine;
using VnBase::LineKind;

}  // namespace

Named NameOf(std::string_view installDir, const InstallLine& line) {
  const bool machine = line.kind == LineKind::MachinePath || line.kind == LineKind::MachineKey ||
                       line.kind == LineKind::MachineVariable;
  const std::string scope = machine ? "machine" : "user";
  switch (line.kind) {
    case LineKind::FileOrDirectory: {
      std::string path = VnBase::ResolveInstallPath(installDir, line.rest);
      const bool placed = VnBase::NamesPlacedItem(path);
      return {.kind = VnBase::NamesDirectory(path) ? "folder" : "file",
              .item = std::string(VnBase::WithoutTrailingSeparators(path)),
              .target = path,
              .placed = placed};
    }
    case LineKind::MachineKey:
    case LineKind::UserKey: {
      const std::optional<std::string> subKey = VnBase::ListedKeyPath(line.rest);
      return {.kind = "key",
              .item = (machine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
                      subKey.value_or(std::string(line.rest)),
              .machine = machine,
              .target = subKey.value_or(std::string()),
              .placed = subKey.has_value()};
    }
    case LineKind::MachinePath:
    case LineKind::UserPath:
      return {.kind = "path-entry",
              .scope = scope,
              .item = std::string(line.rest),
              .machine = machine,
              .target = std::string(line.rest)};
    case LineKind::MachineVariable:
    case LineKind::UserVariable:
      break;
  }
  return {.kind = "variable",
          .scope = scope,
          .item = std::string(line.rest),
          .machine = machine,
          .target = std::string(line.rest)};
}

bool FileExists(const std::string& path) {
  const std::u16string wide = VnBase::ToWindowsPath(path);
  return platform::GetFileAttributesW(wide.c_str()) != platform::kInvalidFileAttributes;
}

// Whether named is there now, asked of the machine the plan runs on through
// reading calls alone.
bool Present(const Named& named) {
  if (!named.placed) return false;
  // A file line's file, whatever follows its name: one ending in "/" is a
  // line Windows refuses to delete, and its file is there all the same. A
  // folder line is asked with its separator: a file of its name is no folder.
  if (named.kind == "file") return FileExists(named.item);
  if (named.kind == "folder") return FileExists(named.target);
  if (named.kind == "key") {
    // A key that is there but refuses reading is there all the same.
    platform::UniqueKeyHandle key;
    const std::u16string subKey = VnBase::Utf8ToUtf16(named.target);
    const platform::LONG rc = platform::RegOpenKeyExW(
        named.machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser, subKey.c_str(), 0,
        platform::kKeyQueryValue, key.Receive());
    return rc != static_cast<platform::LONG>(platform::kErrorFileNotFound);
  }
  auto environment = VnUtils::OpenEnvironmentKey(named.machine, platform::kKeyQueryValue);
  if (!environment) return false;
  if (named.kind == "path-entry") {
    const auto path = VnUtils::ReadStoredPath(environment->Get());
    return path && VnBase::RemovePathSegment(path->text, named.target).has_value();
  }
  const std::u16string name = VnBase::Utf8ToUtf16(named.target);
  const platform::LONG rc = platform::RegQueryValueExW(environment->Get(), name.c_str(), nullptr,
                                                       nullptr, nullptr, nullptr);
  return rc != static_cast<platform::LONG>(platform::kErrorFileNotFound);
}

}  // namespace VnPlan
