#include "tests/wine/wine_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace vorn_test {

std::wstring UninstallerPath() {
  const char* unix = std::getenv("VORN_UNINSTALL_EXE");
  if (unix == nullptr || *unix == 0) return {};
  std::wstring path = L"Z:";
  for (const char* p = unix; *p != 0; ++p) path.push_back(static_cast<wchar_t>(*p));
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace vorn_test
