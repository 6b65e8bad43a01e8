#include "base/windows_path.h"

#include "base/path_rules.h"
#include "base/text.h"

namespace VnUtils {

std::u16string ToWindowsPath(std::string_view path) {
  std::u16string wide = Utf8ToUtf16(path);
  if (wide.size() < kMaxPath) return wide;
  // "\\?\" and "\\.\" reach the object manager as they are: nothing to add.
  if (wide.size() >= 4 && IsPathSeparator(wide[0]) && IsPathSeparator(wide[1]) &&
      (wide[2] == u'?' || wide[2] == u'.') && IsPathSeparator(wide[3])) {
    return wide;
  }
  // The extended form skips Windows' own normalisation, so it is done here:
  // "/", ".", ".." and trailing dots would otherwise be taken literally.
  auto normal = NormalizeFullPath(std::u16string_view(wide));
  if (!normal) return wide;
  if (IsPathSeparator((*normal)[0])) return u"\\\\?\\UNC\\" + normal->substr(2);
  return u"\\\\?\\" + *normal;
}

}  // namespace VnUtils
