// Who keeps a listed file busy: the programs that the Restart Manager lists
// as holding it, named in the failure report so the user knows what to
// close. Asking closes, restarts and changes nothing.
#pragma once

#include <string>

#include "utils/utils.h"

namespace VnUtils {

// What the failure box adds after error's message. For a file whose last
// try Windows refused as in use (a sharing violation; or access denied, which
// a running program's image gives, and a read-only file too, for which nobody
// is listed), the Restart Manager is asked once, in a session of its own that
// is ended on every path. When it lists programs and names each of them: a
// blank line, the heading, then one program a line, its name and process id,
// at most kHoldersShown, then how many more (utils/user_texts.h). Empty
// otherwise: another failure, no Restart Manager, any of its calls failing,
// nobody listed, or a program it cannot name, which a shorter list would
// hide from the user.
std::string HoldersNote(const Utils::Error& error);

}  // namespace VnUtils
