/*
 * Forwards message boxes and timed window messages to Win32, casting window handles and UTF-16
 * text to its types and returning its result unchanged.
 */
#include "platform/win32/wide.h"
#include "platform/windows.h"

namespace platform {

using win32::W;

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  return ::MessageBoxA(static_cast<::HWND>(owner), text, caption, type);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  return ::MessageBoxW(static_cast<::HWND>(owner), W(text), W(caption), type);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result) {
  ::DWORD_PTR r = 0;
  LRESULT rc = ::SendMessageTimeoutW(static_cast<::HWND>(window), message, wParam, lParam, flags,
                                     timeout, &r);
  // Written after a timeout too, when rc is 0, so the value means something only once rc is
  // nonzero.
  if (result != nullptr) *result = r;
  return rc;
}

}  // namespace platform
