// Whether the user, unelevated, may delete an item of this machine: the
// refusals a standard user meets, read without changing anything.
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "base/deletion_right.h"
#include "platform/view/machine.h"

namespace platform::view {

namespace {

struct Rights {
  MachineHandle token;  // an impersonation token of the unelevated user, as AccessCheck needs
  // Per folder (upper-cased path): whether it grants FILE_DELETE_CHILD. A
  // pass deletes many files of one folder; its security is read once.
  std::map<std::u16string, std::optional<bool>> deleteChild;
};

Rights& State() {
  static Rights rights;
  return rights;
}

// Whether the item's security grants access to the user; nullopt when it
// cannot be read or checked.
std::optional<bool> Grants(std::u16string_view path, ::DWORD access) {
  if (!State().token.IsValid()) return std::nullopt;
  // The item's own security, not a link's target's (GetFileSecurityW would
  // follow a link). READ_CONTROL asks for no data: no sharing can refuse it.
  MachineHandle item(
      ::CreateFileW(W(Literal(path).c_str()), READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!item.IsValid()) return std::nullopt;
  constexpr ::SECURITY_INFORMATION kParts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  ::DWORD needed = 0;
  ::GetKernelObjectSecurity(item.Get(), kParts, nullptr, 0, &needed);
  if (needed == 0) return std::nullopt;
  std::vector<std::byte> security(needed);
  if (!::GetKernelObjectSecurity(item.Get(), kParts, security.data(), needed, &needed)) {
    return std::nullopt;
  }
  return SecurityGrants(security.data(), access);
}

}  // namespace

std::optional<bool> SecurityGrants(const void* security, ::DWORD access) {
  if (!State().token.IsValid()) return std::nullopt;
  ::GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
  ::DWORD desired = access;
  ::MapGenericMask(&desired, &mapping);
  // Room for the privileges the check may list (it needs none of them).
  alignas(::PRIVILEGE_SET)
      std::byte privileges[sizeof(::PRIVILEGE_SET) + 8 * sizeof(::LUID_AND_ATTRIBUTES)];
  ::DWORD privilegesSize = sizeof privileges;
  ::DWORD granted = 0;
  ::BOOL allowed = FALSE;
  if (!::AccessCheck(const_cast<void*>(security), State().token.Get(), desired, &mapping,
                     reinterpret_cast<::PPRIVILEGE_SET>(privileges), &privilegesSize, &granted,
                     &allowed)) {
    return std::nullopt;
  }
  return allowed != FALSE;
}

void BeginRights() {
  Rights& rights = State();
  ::HANDLE process = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) return;
  const MachineHandle own(process);
  // Run elevated, the process holds the full token; the uninstaller runs
  // with the limited one linked to it.
  ::TOKEN_ELEVATION_TYPE type{};
  ::DWORD size = 0;
  if (::GetTokenInformation(own.Get(), TokenElevationType, &type, sizeof type, &size) &&
      type == TokenElevationTypeFull) {
    ::TOKEN_LINKED_TOKEN linked{};
    if (::GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof linked, &size)) {
      rights.token.Reset(linked.LinkedToken);
      return;
    }
  }
  ::HANDLE duplicate = nullptr;
  if (::DuplicateToken(own.Get(), SecurityIdentification, &duplicate)) {
    rights.token.Reset(duplicate);
  }
}

void EndRights() { State() = Rights{}; }

void DecideRights(fake::Node& node, std::u16string_view folder) {
  const VnBase::DeletionRight right = VnBase::DecideDeletionRight(
      [folder] {
        auto [answer, fresh] = State().deleteChild.try_emplace(VnBase::WindowsUppercase(folder));
        if (fresh) answer->second = Grants(folder, FILE_DELETE_CHILD);
        return answer->second;
      },
      [&node] { return Grants(node.origin->path, DELETE); });
  node.deleteDenied = right == VnBase::DeletionRight::Refused;
  node.rightsUnknown = right == VnBase::DeletionRight::Unknown;
}

}  // namespace platform::view
