// char16_t and wchar_t are both UTF-16 code units on Windows; the boundary
// speaks char16_t so that the same signatures compile on Linux.
#pragma once

#include <windows.h>

#include "platform/windows.h"

namespace platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* W(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
inline ::HKEY Key(platform::HKEY k) { return static_cast<::HKEY>(k); }

}  // namespace platform::win32
