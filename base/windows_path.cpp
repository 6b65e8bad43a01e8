#include "base/windows_path.h"

#include "base/path_rules.h"
#include "base/text.h"

namespace VnBase {

std::u16string ToWindowsPath(std::string_view path) {
  std::u16string wide = Utf8ToUtf16(path);
  // "\\?\" and "\\.\" reach the object manager as they are: nothing to add.
  // A file line resolved below such a folder may end in "/" (the grammar's
  // file); Windows reads that as the separator the short form would have.
  if (IsDevicePath(path)) {
    if (wide.back() == u'/') wide.back() = u'\\';
    return wide;
  }
  // The extended form skips Windows' own normalisation, so it is done here:
  // "/", ".", ".." and trailing dots would otherwise be taken literally.
  auto normal = NormalizeFullPath(std::u16string_view(wide));
  if (!normal) return wide;
  if (IsPathSeparator((*normal)[0])) return u"\\\\?\\UNC\\" + normal->substr(2);
  return u"\\\\?\\" + *normal;
}

std::u16string ChildWindowsPath(std::u16string_view windowsFolder, std::u16string_view name) {
  std::u16string path(windowsFolder);
  if (path.empty() || !IsPathSeparator(path.back())) path += u'\\';
  path += name;
  return path;
}

}  // namespace VnBase
