// Pruning empty folders, the configuration-file test, and deleting a tree.
//
// Each walk turns its folder into the form Windows takes once, then goes on
// with the names its listings give: a stored name reaches its own item.
#include "base/path_rules.h"
#include "base/windows_path.h"
#include "utils/folder_listing.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

using Kind = FolderListing::Kind;

bool RemoveDirectory(const std::u16string& windowsPath) {
  return platform::RemoveDirectoryW(windowsPath.c_str()) != 0;
}

void Prune(const std::u16string& folder, bool removeFolder) {
  FolderListing subfolders(folder, Kind::Subfolders);
  while (auto entry = subfolders.Next()) {
    // A link is removed as an entry and never entered: what it points at is
    // not ours. RemoveDirectoryW on a link leaves the target alone.
    if (entry->IsLink()) {
      RemoveDirectory(entry->path);
    } else {
      Prune(entry->path, true);
    }
  }
  // Fails unless empty by now (or in use, or refused): all of that is fine.
  if (removeFolder) RemoveDirectory(folder);
}

bool HoldsNonTomlFiles(const std::u16string& folder) {
  // What cannot be read may hold the user's data: it keeps the folder. A
  // folder that is gone holds nothing.
  FolderListing files(folder, Kind::Files);
  while (auto entry = files.Next()) {
    if (!VnBase::IsConfigurationFile(entry->name)) return true;
  }
  if (files.Unreadable()) return true;
  FolderListing subfolders(folder, Kind::Subfolders);
  while (auto entry = subfolders.Next()) {
    // A link is never followed: two links back to their own folder would
    // make the walk branch at every level, and one to a large tree would
    // read it all. The list's own items are gone by now, so a link is the
    // user's, and it keeps the folder.
    if (entry->IsLink() || HoldsNonTomlFiles(entry->path)) return true;
  }
  return subfolders.Unreadable();
}

std::expected<void, platform::DWORD> DeleteTreeAt(const std::u16string& folder) {
  FolderListing subfolders(folder, Kind::Subfolders);
  while (auto entry = subfolders.Next()) {
    if (entry->IsLink()) {
      RemoveDirectory(entry->path);  // the entry only; whatever the outcome
      continue;
    }
    if (auto done = DeleteTreeAt(entry->path); !done) return done;
  }

  FolderListing files(folder, Kind::Files);
  while (auto entry = files.Next()) {
    // Read-only, hidden and system files refuse deletion; the archive
    // attribute alone clears them. A file gone meanwhile is done.
    if (!platform::SetFileAttributesW(entry->path.c_str(), platform::kFileAttributeArchive)) {
      const platform::DWORD code = platform::GetLastError();
      if (platform::IsNotFound(code)) continue;
      return std::unexpected(code);
    }
    if (!platform::DeleteFileW(entry->path.c_str())) {
      const platform::DWORD code = platform::GetLastError();
      if (!platform::IsNotFound(code)) return std::unexpected(code);
    }
  }

  // In use or refilled meanwhile: not a failure of the walk.
  RemoveDirectory(folder);
  return {};
}

}  // namespace

void Utils::RemoveEmptyDirectories(std::string_view folder, bool removeFolder) {
  Prune(VnBase::ToWindowsPath(folder), removeFolder);
}

bool Utils::IsFolderLink(std::string_view path) {
  const platform::DWORD attributes =
      platform::GetFileAttributesW(VnBase::ToWindowsPath(path).c_str());
  return attributes != platform::kInvalidFileAttributes &&
         (attributes & platform::kFileAttributeReparsePoint) != 0;
}

bool Utils::HasNonTomlFiles(std::string_view folder) {
  return HoldsNonTomlFiles(VnBase::ToWindowsPath(folder));
}

std::expected<void, platform::DWORD> DeleteTree(std::string_view folder) {
  // "C:" or "" would name the current folder of a drive, and a root is the
  // whole drive or share: never a tree we own.
  if (folder.size() <= 2 || VnBase::IsRootFolder(folder)) {
    return std::unexpected(platform::kErrorInvalidParameter);
  }
  return DeleteTreeAt(VnBase::ToWindowsPath(folder));
}

}  // namespace VnUtils
