// The text edit behind PATH entry removal, apart from the registry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VnBase {

// value is a list of entries separated by ";" (empty entries count: "A;;B"
// has three). Finds the first entry equal to entry byte for byte, with only
// the ASCII letters compared without regard to case (no trimming, no
// unquoting, no trailing-backslash or %...% games), and returns value
// without it and without the ";" before it; a ";" left at the front is then
// dropped as well. An empty entry matches the first empty segment; an entry
// holding ";" matches nothing. nullopt when nothing matches. Linear in the
// length of value.
std::optional<std::string> RemovePathSegment(std::string_view value, std::string_view entry);

}  // namespace VnBase
