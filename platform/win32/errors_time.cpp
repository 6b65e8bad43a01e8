#include <windows.h>

#include "platform/windows.h"

namespace platform {

DWORD GetLastError() { return ::GetLastError(); }
void SetLastError(DWORD code) { ::SetLastError(code); }

void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

void GetSystemTimeAsFileTime(FILETIME* time) {
  ::FILETIME ft{};
  ::GetSystemTimeAsFileTime(&ft);
  time->dwLowDateTime = ft.dwLowDateTime;
  time->dwHighDateTime = ft.dwHighDateTime;
}

}  // namespace platform
