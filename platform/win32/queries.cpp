// Read-only questions: attributes, which file a handle is on, and subkeys.
#include "platform/win32/wide.h"
#include "platform/windows.h"

namespace platform {

using win32::Key;
using win32::W;

DWORD GetFileAttributesW(const char16_t* name) { return ::GetFileAttributesW(W(name)); }

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  ::BY_HANDLE_FILE_INFORMATION found{};
  const BOOL ok = ::GetFileInformationByHandle(file, &found);
  if (ok) {
    information->dwVolumeSerialNumber = found.dwVolumeSerialNumber;
    information->nFileIndexHigh = found.nFileIndexHigh;
    information->nFileIndexLow = found.nFileIndexLow;
  }
  return ok;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameSize, DWORD* reserved,
                   char16_t* className, DWORD* classSize, FILETIME* lastWrite) {
  ::DWORD n = nameSize != nullptr ? *nameSize : 0;
  ::DWORD c = classSize != nullptr ? *classSize : 0;
  ::FILETIME written{};
  const LONG rc = ::RegEnumKeyExW(Key(key), index, W(name), &n, reinterpret_cast<LPDWORD>(reserved),
                                  W(className), classSize != nullptr ? &c : nullptr, &written);
  if (nameSize != nullptr) *nameSize = n;
  if (classSize != nullptr) *classSize = c;
  if (lastWrite != nullptr) {
    lastWrite->dwLowDateTime = written.dwLowDateTime;
    lastWrite->dwHighDateTime = written.dwHighDateTime;
  }
  return rc;
}

}  // namespace platform
