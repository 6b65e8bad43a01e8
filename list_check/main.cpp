// vorn-list-check: checks an install list, or (on Windows) tells what
// uninstalling a folder would do on this machine.
#include <iostream>
#include <string>
#include <vector>

#include "list_check/command.h"

#if defined(_WIN32)
#include "base/text.h"

// wmain: the arguments in UTF-16, whatever the code page.
int wmain(int argc, wchar_t** argv) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(VnBase::Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
  std::ios::sync_with_stdio(false);
  const int code = VnListCheck::RunListCheck(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
