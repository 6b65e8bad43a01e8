// Whether a user may delete a file or folder, from the two answers Windows
// decides it by: DELETE on the item's own security, or FILE_DELETE_CHILD on
// its folder's. Either one granted is enough. Pure: each caller asks Windows
// its own way (the worker through the boundary, the dry run's view of the
// machine through the real API) and this decides.
#pragma once

#include <optional>

namespace VnBase {

enum class DeletionRight {
  Allowed,  // one of the two grants it
  Refused,  // both are known to refuse it
  Unknown,  // neither grants it, and one could not be read or checked
};

// Each question answers true (granted), false (refused) or nothing (its
// security could not be read or checked). The folder is asked first, the
// item only when the folder's answer does not settle it: one folder's answer
// serves many items.
template <typename AskFolder, typename AskItem>
DeletionRight DecideDeletionRight(AskFolder&& folderGrantsDeleteChild, AskItem&& itemGrantsDelete) {
  const std::optional<bool> folder = folderGrantsDeleteChild();
  if (folder == true) return DeletionRight::Allowed;
  const std::optional<bool> item = itemGrantsDelete();
  if (item == true) return DeletionRight::Allowed;
  return folder.has_value() && item.has_value() ? DeletionRight::Refused : DeletionRight::Unknown;
}

}  // namespace VnBase
