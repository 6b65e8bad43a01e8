/*
 * Answers what exists on this machine while a simulated uninstall takes things away. Files, Keys
 * and Environment query the system when a name is first needed and keep the answer under an
 * upper-cased key; removals change only these records, so later questions get the simulated state.
 * Folder and key records point to their children inside the same map, so that map must keep its
 * elements in place as it grows.
 */
#include "checker/plan_state.h"

#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "checker/path_key.h"
#include "platform/unique_handle.h"
#include "utils/environment_key.h"
#include "utils/folder_listing.h"

namespace VnCheck {

platform::HKEY Root(bool machine) {
  return machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser;
}

std::string RootName(bool machine) { return machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

std::string WithoutTrailingSeparators(std::string_view path) {
  std::string out(path);
  // A root keeps its separator, since "C:" would mean the drive's current folder; "C:\App\"
  // becomes "C:\App".
  while (out.size() > 1 && VnUtils::IsPathSeparator(out.back()) && !VnUtils::IsRootFolder(out)) {
    out.pop_back();
  }
  return out;
}

Files::Node& Files::At(std::string_view path) {
  std::string key;
  const std::size_t root = AppendComparablePath(path, key);
  if (auto it = nodes_.find(key); it != nodes_.end()) return it->second;
  Node& node = nodes_[key];
  node.key = key;
  node.path = WithoutTrailingSeparators(path);
  // Below a folder the passes removed, nothing is left.
  for (std::size_t i = root; i < key.size(); ++i) {
    // Each separator after the root ends the name of a folder above. For "C:\APP\BIN\X.DLL" the
    // loop looks up "C:\APP" and "C:\APP\BIN"; if either is recorded as gone or as no folder, the
    // disk is not asked, as it would still show the file.
    if (key[i] != '\\') continue;
    auto above = nodes_.find(key.substr(0, i));
    if (above != nodes_.end() && (!above->second.present || !above->second.IsFolder())) {
      return node;
    }
  }
  const DWORD attributes = platform::GetFileAttributesW(VnUtils::ToWindowsPath(node.path).c_str());
  // Any failure to read the attributes counts as absent, not only a missing file.
  node.present = attributes != platform::kInvalidFileAttributes;
  if (node.present) node.attributes = attributes;
  return node;
}

void Files::List(Node& folder) {
  if (folder.listed || !folder.present) return;
  folder.listed = true;
  for (const auto kind :
       {VnUtils::FolderListing::Kind::Files, VnUtils::FolderListing::Kind::Subfolders}) {
    VnUtils::FolderListing listing(folder.path, kind);
    while (auto entry = listing.Next()) {
      std::string key = ComparablePath(entry->path);
      // A record that already exists is left alone: the disk still lists a file the simulation has
      // removed, and overwriting its record would bring it back.
      auto [it, added] = nodes_.try_emplace(key);
      Node& child = it->second;
      if (added) {
        child.key = std::move(key);
        child.path = entry->path;
        child.attributes = entry->attributes;
        child.present = true;
      }
      (kind == VnUtils::FolderListing::Kind::Files ? folder.files : folder.folders)
          .push_back(&child);
    }
    // What keeps the installation folder for the uninstaller keeps it here.
    folder.unreadable = folder.unreadable || listing.Unreadable();
  }
}

void Files::RemoveWithContents(Node& node) {
  node.present = false;
  for (auto& [key, other] : nodes_) {
    // Only records already made need marking; At finds the removed folder above when a new path
    // below it is asked for.
    if (other.present && IsBelow(key, node.key)) other.present = false;
  }
}

Keys::Node& Keys::At(bool machine, std::string_view subKey) {
  // The first letter keeps the two roots apart in one map: "Software\App\" under the machine root
  // becomes "MSOFTWARE\APP".
  std::string key = machine ? "M" : "U";
  for (char c : subKey) key.push_back(VnUtils::AsciiUpper(c));
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  if (auto it = nodes_.find(key); it != nodes_.end()) return it->second;
  Node& node = nodes_[key];
  node.key = key;
  node.name = RootName(machine) + (subKey.empty() ? "" : "\\") + std::string(subKey);
  node.subKey = std::string(subKey);
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (key[i] != '\\') continue;
    auto above = nodes_.find(key.substr(0, i));
    if (above != nodes_.end() && !above->second.present) return node;
  }
  // Read access only: the plan must be able to run where it may change nothing.
  platform::UniqueKeyHandle opened;
  const platform::LONG rc = platform::RegOpenKeyExA(
      Root(machine), node.subKey.c_str(), 0,
      platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys, opened.Receive());
  // Only "file not found" means absent. A key that refuses to open is present, with its error code
  // kept for the plan to report.
  node.present = rc != static_cast<platform::LONG>(platform::kErrorFileNotFound);
  if (!opened.IsValid()) {
    // -1 stands in when the call reports success without a usable handle, so openError is never 0
    // for a key that did not open.
    if (node.present) node.openError = rc == 0 ? -1 : rc;
    return node;
  }
  node.listed = true;
  for (DWORD index = 0;; ++index) {
    std::array<char16_t, 256> name{};  // a key name has at most 255 characters
    // Set anew on each turn, because the call takes the buffer's size here and puts the name's
    // length in its place.
    DWORD size = static_cast<DWORD>(name.size());
    if (platform::RegEnumKeyExW(opened.Get(), index, name.data(), &size, nullptr, nullptr, nullptr,
                                nullptr) != 0) {
      break;
    }
    const std::string child = VnUtils::Utf16ToUtf8(std::u16string_view(name.data(), size));
    std::string childKey = key + "\\";
    for (char c : child) childKey.push_back(VnUtils::AsciiUpper(c));
    auto [it, added] = nodes_.try_emplace(childKey);
    if (added) {
      it->second.key = std::move(childKey);
      it->second.name = node.name + "\\" + child;
      it->second.subKey = node.subKey + (node.subKey.empty() ? "" : "\\") + child;
      it->second.present = true;
    }
    node.subkeys.push_back(&it->second);
  }
  return node;
}

void Keys::RemoveWithSubkeys(Node& node) {
  node.present = false;
  // The added separator keeps siblings out: removing "MSOFTWARE\APP" must not touch
  // "MSOFTWARE\APP2".
  const std::string below = node.key + "\\";
  for (auto& [key, other] : nodes_) {
    if (key.starts_with(below)) other.present = false;
  }
}

bool& Environment::Variable(bool machine, std::string_view name) {
  Scope& scope = scopes_[machine ? 1 : 0];
  std::string key;
  for (char c : name) key.push_back(VnUtils::AsciiUpper(c));
  // The true is only a placeholder, replaced below on the first request; later requests return the
  // remembered state, deletions included.
  auto [it, added] = scope.variables.try_emplace(key, true);
  if (added) {
    auto opened = VnUtils::OpenEnvironmentKey(machine, platform::kKeyQueryValue);
    if (opened) {
      // An error other than "file not found" counts as set, so a value that cannot be queried is
      // not reported as gone.
      const std::string terminated(name);
      it->second = platform::RegQueryValueExA(opened->Get(), terminated.c_str(), nullptr, nullptr,
                                              nullptr, nullptr) !=
                   static_cast<platform::LONG>(platform::kErrorFileNotFound);
    } else {
      it->second = false;
    }
  }
  return it->second;
}

// Gives nothing both when the key does not open and when no Path text can be read from it; the
// plan treats the two alike.
std::optional<std::string> Environment::ReadPath(bool machine) {
  auto key = VnUtils::OpenEnvironmentKey(machine, platform::kKeyQueryValue);
  if (!key) return std::nullopt;
  auto stored = VnUtils::ReadStoredPath(key->Get());
  if (!stored) return std::nullopt;
  return std::move(stored->text);
}

bool Environment::KeyExists(bool machine) {
  return VnUtils::OpenEnvironmentKey(machine, platform::kKeyQueryValue).has_value();
}

}  // namespace VnCheck
