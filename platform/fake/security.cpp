// Security of the in-memory Windows: the process's token, a file's or
// folder's security descriptor and the access check, with the codes Windows
// gives. What a descriptor grants follows the rights model of
// fake_windows.h; its bytes are this model's own, which the logic hands
// back to AccessCheck unread.
#include <cstring>
#include <string>

#include "platform/fake/world.h"

namespace platform::fake {

namespace {

constexpr char kMark[4] = {'V', 'S', 'D', '1'};
constexpr DWORD kGenericRights = 0xF0000000;
constexpr DWORD kWhole =
    kOwnerSecurityInformation | kGroupSecurityInformation | kDaclSecurityInformation;

// What a descriptor of this model holds.
struct Descriptor {
  char mark[4];
  DWORD parts;              // the security information read into it
  DWORD refusedToStandard;  // the rights it refuses a standard user
};

HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

BOOL Fail(DWORD code) {
  TheWorld().lastError = code;
  return 0;
}

}  // namespace
}  // namespace platform::fake

namespace platform {

using namespace fake;  // NOLINT(google-build-using-namespace): the fake's own internals

HANDLE GetCurrentProcess() { return kCurrentProcess; }

// This process's token alone: it carries the rights the process has now.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
  if (auto code = Enter(Op::OpenProcessToken, {})) return Fail(*code);
  if (token == nullptr) return Fail(kErrorInvalidParameter);
  *token = nullptr;
  if (process != kCurrentProcess) return Fail(kErrorInvalidHandle);
  HandleEntry entry{.kind = HandleEntry::Kind::Token};
  entry.access = desiredAccess;
  entry.standardToken = TheWorld().standardUser;
  *token = NewHandle(std::move(entry));
  TheWorld().lastError = kErrorSuccess;
  return 1;
}

BOOL DuplicateToken(HANDLE existing, SECURITY_IMPERSONATION_LEVEL level, HANDLE* duplicate) {
  if (auto code = Enter(Op::DuplicateToken, {})) return Fail(*code);
  if (duplicate == nullptr) return Fail(kErrorInvalidParameter);
  *duplicate = nullptr;
  const HandleEntry* from = FindHandle(existing, HandleEntry::Kind::Token);
  if (from == nullptr) return Fail(kErrorInvalidHandle);
  if (!(from->access & kTokenDuplicate)) return Fail(kErrorAccessDenied);
  HandleEntry entry{.kind = HandleEntry::Kind::Token};
  entry.access = kTokenQuery | kTokenDuplicate;
  entry.standardToken = from->standardToken;
  entry.impersonation = level;
  *duplicate = NewHandle(std::move(entry));
  TheWorld().lastError = kErrorSuccess;
  return 1;
}

BOOL GetKernelObjectSecurity(HANDLE handle, DWORD requested, void* descriptor, DWORD length,
                             DWORD* needed) {
  const HandleEntry* entry = FindHandle(handle, HandleEntry::Kind::File);
  if (auto code = Enter(Op::GetKernelObjectSecurity, entry ? Narrow(entry->node->name) : "")) {
    return Fail(*code);
  }
  if (entry == nullptr) return Fail(kErrorInvalidHandle);
  if (needed == nullptr) return Fail(kErrorInvalidParameter);
  // Owner, group and DACL are read through READ_CONTROL alone.
  if ((requested & kWhole) && !(entry->access & kReadControl)) return Fail(kErrorAccessDenied);
  *needed = sizeof(Descriptor);
  if (descriptor == nullptr || length < sizeof(Descriptor)) return Fail(kErrorInsufficientBuffer);
  Descriptor made{};
  std::memcpy(made.mark, kMark, sizeof kMark);
  made.parts = requested & kWhole;
  made.refusedToStandard =
      (entry->node->deleteDenied ? kDelete : 0) | (entry->node->directory ? kFileDeleteChild : 0);
  std::memcpy(descriptor, &made, sizeof made);
  TheWorld().lastError = kErrorSuccess;
  return 1;
}

BOOL AccessCheck(const void* descriptor, HANDLE token, DWORD desiredAccess,
                 const GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges,
                 DWORD* privilegeSetLength, DWORD* grantedAccess, BOOL* status) {
  if (auto code = Enter(Op::AccessCheck, std::to_string(desiredAccess))) return Fail(*code);
  const HandleEntry* user = FindHandle(token, HandleEntry::Kind::Token);
  if (user == nullptr) return Fail(kErrorInvalidHandle);
  if (!user->impersonation) return Fail(kErrorNoImpersonationToken);
  if (*user->impersonation == SECURITY_IMPERSONATION_LEVEL::SecurityAnonymous) {
    return Fail(kErrorBadImpersonationLevel);
  }
  if (mapping == nullptr || privilegeSetLength == nullptr || grantedAccess == nullptr ||
      status == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  Descriptor read{};
  if (descriptor != nullptr) std::memcpy(&read, descriptor, sizeof read);
  if (descriptor == nullptr || std::memcmp(read.mark, kMark, sizeof kMark) != 0 ||
      (read.parts & (kOwnerSecurityInformation | kGroupSecurityInformation)) !=
          (kOwnerSecurityInformation | kGroupSecurityInformation)) {
    return Fail(kErrorInvalidSecurityDescr);
  }
  if (privileges == nullptr || *privilegeSetLength < sizeof(PRIVILEGE_SET)) {
    *privilegeSetLength = sizeof(PRIVILEGE_SET);
    return Fail(kErrorInsufficientBuffer);
  }
  if (desiredAccess & kGenericRights) return Fail(kErrorGenericNotMapped);
  privileges->PrivilegeCount = 0;
  // Without a DACL read into it, a descriptor grants everything.
  const bool allowed = !(read.parts & kDaclSecurityInformation) || !user->standardToken ||
                       (desiredAccess & read.refusedToStandard) == 0;
  *grantedAccess = allowed ? desiredAccess : 0;
  *status = allowed ? 1 : 0;
  TheWorld().lastError = allowed ? kErrorSuccess : kErrorAccessDenied;
  return 1;
}

}  // namespace platform
