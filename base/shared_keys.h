// Registry keys that hold other programs' keys: a root's own subkeys
// ("Software", "SYSTEM", "Environment", ...) and the keys below them that
// every installer writes into. No line deletes such a key, nor hands it to
// the elevation companion, which would delete it with everything below it.
#pragma once

#include <string_view>

namespace VnBase {

// subKey in the form ListedKeyPath gives (no empty names). True for the root
// itself (""), a root's own subkeys, and the shared keys of kSharedKeys (in
// any case, and their twins below "Software\WOW6432Node", the 32-bit view).
bool IsSharedKey(std::string_view subKey);

}  // namespace VnBase
