#include "utils/folder_listing.h"

#include "base/windows_path.h"

namespace VnUtils {

FolderListing::FolderListing(std::u16string windowsFolder, Kind kind)
    : folder_(std::move(windowsFolder)), kind_(kind) {
  const std::u16string pattern = VnBase::ChildWindowsPath(folder_, u"*");
  // The directories-only search is a hint that Windows may ignore and Wine
  // does: files come too, and Next() skips them.
  const auto op = kind == Kind::Subfolders
                      ? platform::FINDEX_SEARCH_OPS::FindExSearchLimitToDirectories
                      : platform::FINDEX_SEARCH_OPS::FindExSearchNameMatch;
  find_.Reset(platform::FindFirstFileExW(
      pattern.c_str(), platform::FINDEX_INFO_LEVELS::FindExInfoBasic, &data_, op, nullptr, 0));
  haveEntry_ = find_.IsValid();
  // An existing folder always lists "." and "..", so "not found" means the
  // folder or one above it is gone (or an empty drive root).
  if (!haveEntry_) unreadable_ = !platform::IsNotFound(platform::GetLastError());
}

std::optional<FolderEntry> FolderListing::Next() {
  while (find_.IsValid()) {
    if (!haveEntry_ && !platform::FindNextFileW(find_.Get(), &data_)) {
      unreadable_ = platform::GetLastError() != platform::kErrorNoMoreFiles;
      find_.Reset();
      break;
    }
    haveEntry_ = false;
    const std::u16string_view name(data_.cFileName);
    const bool directory = (data_.dwFileAttributes & platform::kFileAttributeDirectory) != 0;
    if (directory != (kind_ == Kind::Subfolders)) continue;
    if (directory && (name == u"." || name == u"..")) continue;
    return FolderEntry{.name = std::u16string(name),
                       .path = VnBase::ChildWindowsPath(folder_, name),
                       .attributes = data_.dwFileAttributes};
  }
  return std::nullopt;
}

}  // namespace VnUtils
