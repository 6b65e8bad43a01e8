/*
 * Forwards the platform registry calls to Win32, turning key handles and UTF-16 text into the
 * types it expects and handing its error code back as the result. Nothing is kept between calls,
 * so a key opened here stays open until the caller passes it to RegCloseKey.
 */
#include "platform/win32/wide.h"
#include "platform/windows.h"

namespace platform {

using win32::Key;
using win32::W;

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
  ::HKEY opened = nullptr;
  // opened starts null and is copied out whatever rc says, so result must point to a handle.
  LONG rc = ::RegOpenKeyExA(Key(root), subKey, options, access, &opened);
  *result = opened;
  return rc;
}

LONG RegOpenKeyExW(HKEY root, const char16_t* subKey, DWORD options, REGSAM access, HKEY* result) {
  ::HKEY opened = nullptr;
  LONG rc = ::RegOpenKeyExW(Key(root), W(subKey), options, access, &opened);
  *result = opened;
  return rc;
}

LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type,
                      std::uint8_t* data, DWORD* size) {
  ::DWORD t = 0;
  ::DWORD s = size != nullptr ? *size : 0;
  LONG rc = ::RegQueryValueExW(Key(key), W(name), reinterpret_cast<LPDWORD>(reserved), &t, data,
                               size != nullptr ? &s : nullptr);
  if (type != nullptr) *type = t;
  // Copied back on failure too: a 24-byte value read into 10 bytes of room gives 234, and 24 here.
  if (size != nullptr) *size = s;
  return rc;
}

LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type,
                    const std::uint8_t* data, DWORD size) {
  return ::RegSetValueExW(Key(key), W(name), reserved, type, data, size);
}

LONG RegDeleteValueW(HKEY key, const char16_t* name) {
  return ::RegDeleteValueW(Key(key), W(name));
}
LONG RegDeleteKeyW(HKEY root, const char16_t* subKey) {
  return ::RegDeleteKeyW(Key(root), W(subKey));
}
LONG RegDeleteTreeW(HKEY root, const char16_t* subKey) {
  return ::RegDeleteTreeW(Key(root), W(subKey));
}
LONG RegCloseKey(HKEY key) { return ::RegCloseKey(Key(key)); }

}  // namespace platform
