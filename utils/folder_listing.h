// One pass over a folder's files or its subfolders.
//
// The listing owns its find handle and closes it when the last entry has
// been handed out or when the listing ends early, whichever comes first. A
// folder that cannot be listed (missing, refused) lists as empty; Unreadable()
// then tells a folder that is there but could not be read whole from one
// that is gone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"
#include "platform/windows.h"

namespace VnUtils {

struct FolderEntry {
  std::string path;  // the folder, one "\", the name as Windows gives it
  platform::DWORD attributes = 0;

  [[nodiscard]] bool IsLink() const {
    return (attributes & platform::kFileAttributeReparsePoint) != 0;
  }
};

class FolderListing {
 public:
  enum class Kind {
    Files,       // entries without the directory attribute (hidden, system, read-only too)
    Subfolders,  // entries with it, links included, except "." and ".."
  };

  FolderListing(std::string_view folder, Kind kind);

  // The next entry of the wanted kind, in the order Windows gives them;
  // nothing once the listing is done.
  std::optional<FolderEntry> Next();

  // True when Windows refused the listing, or ended it early, for another
  // reason than the folder (or one above it) not being there. Final once
  // Next() has returned nothing.
  [[nodiscard]] bool Unreadable() const { return unreadable_; }

 private:
  std::string folder_;
  Kind kind_;
  platform::UniqueFindHandle find_;
  platform::WIN32_FIND_DATAW data_{};
  bool haveEntry_ = false;  // data_ holds an entry not yet looked at
  bool unreadable_ = false;
};

}  // namespace VnUtils
