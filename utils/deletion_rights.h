// Whether this process's user may delete a file or folder at all, asked of
// its security and of its folder's: what tells an item that needs more
// rights from one that is in use, when Windows refuses both with
// ERROR_ACCESS_DENIED (a running program's file gives that code too).
#pragma once

#include <string_view>

#include "base/deletion_right.h"

namespace VnUtils {

// path: a file, or a folder ending in a separator, as a line resolves it.
// Allowed when the item's security grants this process's token DELETE or
// its folder's grants FILE_DELETE_CHILD; Refused when both are known to
// refuse it; Unknown when neither grants it and a security could not be
// read or checked (the token, the descriptor or the check failing), or the
// item has no folder. Reads only; changes nothing.
VnBase::DeletionRight MayDelete(std::string_view path);

}  // namespace VnUtils
