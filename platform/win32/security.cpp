// Security: the process's token, an object's security descriptor, and the
// access check between them.
#include <windows.h>

#include <cstddef>

#include "platform/windows.h"

namespace platform {

// AccessCheck hands the caller's PRIVILEGE_SET to Win32 through a pointer cast, so its layout must
// match. The entry size counts as well as the offset, because further entries follow the first in
// the caller's buffer.
static_assert(sizeof(GENERIC_MAPPING) == sizeof(::GENERIC_MAPPING));
static_assert(sizeof(PRIVILEGE_SET) == sizeof(::PRIVILEGE_SET));
static_assert(offsetof(PRIVILEGE_SET, Privilege) == offsetof(::PRIVILEGE_SET, Privilege));
static_assert(sizeof(LUID_AND_ATTRIBUTES) == sizeof(::LUID_AND_ATTRIBUTES));

HANDLE GetCurrentProcess() { return ::GetCurrentProcess(); }

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
  return ::OpenProcessToken(process, desiredAccess, token);
}

BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, HANDLE* duplicate) {
  // The level crosses by number, so both enums must give a name the same value.
  return ::DuplicateToken(existing, static_cast<::SECURITY_IMPERSONATION_LEVEL>(level), duplicate);
}

BOOL GetKernelObjectSecurity(HANDLE handle, DWORD requested, void* descriptor, DWORD length,
                             DWORD* needed) {
  ::DWORD size = 0;
  const BOOL ok = ::GetKernelObjectSecurity(handle, requested, descriptor, length, &size);
  // Written on failure too, so a first call with length 0 can fetch the size to allocate for the
  // second.
  if (needed != nullptr) *needed = size;
  return ok;
}

BOOL AccessCheck(const void* descriptor, HANDLE token, DWORD desiredAccess,
                 const GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges,
                 DWORD* privilegeSetLength, DWORD* grantedAccess, BOOL* status) {
  // Win32 takes the mapping and the descriptor as writable; it changes neither.
  ::GENERIC_MAPPING map{};
  if (mapping != nullptr) {
    map = {mapping->GenericRead, mapping->GenericWrite, mapping->GenericExecute,
           mapping->GenericAll};
  }
  ::DWORD length = privilegeSetLength != nullptr ? *privilegeSetLength : 0;
  ::DWORD granted = 0;
  ::BOOL allowed = FALSE;
  // ok says whether the check could be made, allowed what it found: a refusal is TRUE with *status
  // 0.
  const BOOL ok = ::AccessCheck(
      const_cast<void*>(descriptor), token, desiredAccess, mapping != nullptr ? &map : nullptr,
      reinterpret_cast<::PPRIVILEGE_SET>(privileges), &length, &granted, &allowed);
  // After a failure with 122 this carries the size the privileges buffer needs. A null
  // privilegeSetLength counts as 0 bytes of room.
  if (privilegeSetLength != nullptr) *privilegeSetLength = length;
  if (grantedAccess != nullptr) *grantedAccess = granted;
  if (status != nullptr) *status = allowed;
  return ok;
}

}  // namespace platform
