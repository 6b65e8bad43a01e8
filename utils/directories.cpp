// Pruning empty folders, the configuration-file test, and deleting a tree.
#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "utils/folder_listing.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

using Kind = FolderListing::Kind;

bool RemoveDirectory(std::string_view path) {
  return platform::RemoveDirectoryW(VnBase::ToWindowsPath(path).c_str()) != 0;
}

}  // namespace

void Utils::RemoveEmptyDirectories(std::string_view folder, bool removeFolder) {
  FolderListing subfolders(folder, Kind::Subfolders);
  while (auto entry = subfolders.Next()) {
    // A link is removed as an entry and never entered: what it points at is
    // not ours. RemoveDirectoryW on a link leaves the target alone.
    if (entry->IsLink()) {
      RemoveDirectory(entry->path);
    } else {
      RemoveEmptyDirectories(entry->path, true);
    }
  }
  // Fails unless empty by now (or in use, or refused): all of that is fine.
  if (removeFolder) RemoveDirectory(folder);
}

bool Utils::IsFolderLink(std::string_view path) {
  const platform::DWORD attributes =
      platform::GetFileAttributesW(VnBase::ToWindowsPath(path).c_str());
  return attributes != platform::kInvalidFileAttributes &&
         (attributes & platform::kFileAttributeReparsePoint) != 0;
}

bool Utils::HasNonTomlFiles(std::string_view folder) {
  // What cannot be read may hold the user's data: it keeps the folder. A
  // folder that is gone holds nothing.
  FolderListing files(folder, Kind::Files);
  while (auto entry = files.Next()) {
    if (!VnBase::IsConfigurationFile(entry->path)) return true;
  }
  if (files.Unreadable()) return true;
  FolderListing subfolders(folder, Kind::Subfolders);
  while (auto entry = subfolders.Next()) {
    // A link is never followed: two links back to their own folder would
    // make the walk branch at every level, and one to a large tree would
    // read it all. The list's own items are gone by now, so a link is the
    // user's, and it keeps the folder.
    if (entry->IsLink() || HasNonTomlFiles(entry->path)) return true;
  }
  return subfolders.Unreadable();
}

std::expected<void, platform::DWORD> DeleteTree(std::string_view folder) {
  // "C:" or "" would name the current folder of a drive, and a root is the
  // whole drive or share: never a tree we own.
  if (folder.size() <= 2 || VnBase::IsRootFolder(folder)) {
    return std::unexpected(platform::kErrorInvalidParameter);
  }

  FolderListing subfolders(folder, Kind::Subfolders);
  while (auto entry = subfolders.Next()) {
    if (entry->IsLink()) {
      RemoveDirectory(entry->path);  // the entry only; whatever the outcome
      continue;
    }
    if (auto done = DeleteTree(entry->path); !done) return done;
  }

  FolderListing files(folder, Kind::Files);
  while (auto entry = files.Next()) {
    const std::u16string path = VnBase::ToWindowsPath(entry->path);
    // Read-only, hidden and system files refuse deletion; the archive
    // attribute alone clears them. A file gone meanwhile is done.
    if (!platform::SetFileAttributesW(path.c_str(), platform::kFileAttributeArchive)) {
      const platform::DWORD code = platform::GetLastError();
      if (platform::IsNotFound(code)) continue;
      return std::unexpected(code);
    }
    if (!platform::DeleteFileW(path.c_str())) {
      const platform::DWORD code = platform::GetLastError();
      if (!platform::IsNotFound(code)) return std::unexpected(code);
    }
  }

  // In use or refilled meanwhile: not a failure of the walk.
  RemoveDirectory(folder);
  return {};
}

}  // namespace VnUtils
