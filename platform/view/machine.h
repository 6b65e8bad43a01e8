// What the files of the machine view share (the dry run's build): handles of
// the real system, the form in which a view's path reaches it, and the
// unelevated user's right to delete.
//
// In this build the boundary's functions (platform::CloseHandle and the
// rest) are the in-memory Windows'; the view reaches the machine through the
// real API alone, always qualified with "::", and only through calls that
// change nothing.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/fake/world.h"
#include "platform/unique_handle.h"
#include "platform/win32/wide.h"

namespace platform::view {

// Handles the view opens on the machine, closed by the real API.
struct MachineFindTraits {
  using Type = ::HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Type h) noexcept { ::FindClose(h); }
};

// Files, folders and tokens.
struct MachineHandleTraits {
  using Type = ::HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};

struct MachineKeyTraits {
  using Type = ::HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr; }
  static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

using MachineFind = UniqueHandle<MachineFindTraits>;
using MachineHandle = UniqueHandle<MachineHandleTraits>;
using MachineKey = UniqueHandle<MachineKeyTraits>;

using win32::W;
inline std::u16string U(const wchar_t* s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s));
}

// A view's path ("C:\Users\x", "\\SERVER\share\x", "C:" for a drive root) in
// its extended form, "\\?\C:\Users\x", with a root's own separator. The path
// is made of names as the machine stores them, so it is taken literally: no
// length limit, and a stored name that ends in a dot or a blank keeps it
// (the plain form would lose it and name another item).
std::u16string Literal(std::u16string_view path);

// "folder\name"; a root's path ("C:") takes the separator too.
std::u16string Join(std::u16string_view folder, std::u16string_view name);

// --- The unelevated user's rights (rights.cpp) ------------------------------
// While a view lives: the token that the checks run against (the process's
// limited one when it runs elevated), and each folder's answer, asked once.
void BeginRights();
void EndRights();

// Sets node.deleteDenied when the user may not delete the item at
// node.origin->path (in folder): its security grants no DELETE and the
// folder's grants no FILE_DELETE_CHILD. When a security cannot be read or
// checked, sets node.rightsUnknown instead.
void DecideRights(fake::Node& node, std::u16string_view folder);

// Whether a security descriptor (owner, group and DACL) grants access (file
// rights, generic ones mapped) to the user, unelevated; nullopt when it
// cannot be checked, or outside a view.
std::optional<bool> SecurityGrants(const void* security, ::DWORD access);

}  // namespace platform::view
