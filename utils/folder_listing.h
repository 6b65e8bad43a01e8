// One pass over a folder's files or its subfolders.
//
// The folder is given in the form Windows takes it (base/windows_path.h), and
// each entry's path is that form, one "\" and the name as Windows stores it,
// taken literally: a stored name ending in a dot or a blank, or one that is a
// device name in a plain path ("nul"), reaches its own item.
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
  std::u16string name;  // as Windows stores it
  std::u16string path;  // the folder's Windows form, "\", the name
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

  FolderListing(std::u16string windowsFolder, Kind kind);

  // The next entry of the wanted kind, in the order Windows gives them;
  // nothing once the listing is done.
  std::optional<FolderEntry> Next();

  // True when Windows refused the listing, or ended it early, for another
  // reason than the folder (or one above it) not being there. Final once
  // Next() has returned nothing.
  [[nodiscard]] bool Unreadable() const { return unreadable_; }

 private:
  std::u16string folder_;
  Kind kind_;
  platform::UniqueFindHandle find_;
  platform::WIN32_FIND_DATAW data_{};
  bool haveEntry_ = false;  // data_ holds an entry not yet looked at
  bool unreadable_ = false;
};

}  // namespace VnUtils
