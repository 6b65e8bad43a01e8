#include "base/path_list.h"

#include "base/text.h"

namespace VnBase {

std::optional<std::string> RemovePathSegment(std::string_view value, std::string_view entry) {
  if (entry.find(';') != std::string_view::npos) return std::nullopt;
  // Each segment is compared at most once over its own length, so the scan
  // stays linear however many segments there are.
  std::size_t start = 0;
  for (;;) {
    std::size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    if (EqualsIgnoreAsciiCase(value.substr(start, end - start), entry)) {
      // Take the ";" in front along, except for the first segment.
      const std::size_t from = start == 0 ? 0 : start - 1;
      std::string out;
      out.reserve(value.size() - (end - from));
      out.append(value.substr(0, from));
      out.append(value.substr(end));
      if (!out.empty() && out.front() == ';') out.erase(0, 1);
      return out;
    }
    if (end == value.size()) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace VnBase
