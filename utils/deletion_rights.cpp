#include "utils/deletion_rights.h"

#include <optional>
#include <string>
#include <vector>

#include "base/path_rules.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"

namespace VnUtils {

namespace {

constexpr platform::DWORD kShareAll =
    platform::kFileShareRead | platform::kFileShareWrite | platform::kFileShareDelete;
constexpr platform::DWORD kWholeSecurity = platform::kOwnerSecurityInformation |
                                           platform::kGroupSecurityInformation |
                                           platform::kDaclSecurityInformation;

// An impersonation token of this process's user, as AccessCheck needs one:
// the rights this run has, elevated or not.
platform::UniqueTokenHandle UserToken() {
  platform::UniqueTokenHandle process;
  if (!platform::OpenProcessToken(platform::GetCurrentProcess(),
                                  platform::kTokenQuery | platform::kTokenDuplicate,
                                  process.Receive())) {
    return {};
  }
  platform::UniqueTokenHandle user;
  if (!platform::DuplicateToken(process.Get(),
                                platform::SECURITY_IMPERSONATION_LEVEL::SecurityIdentification,
                                user.Receive())) {
    return {};
  }
  return user;
}

// Whether the security of what path opens grants access to token; nothing
// when it cannot be read or checked. ownEntry: the entry itself, a link's
// own security and not its target's (a deletion takes the link away); a
// folder's path is followed to where its items are.
std::optional<bool> Grants(const std::u16string& path, bool ownEntry, platform::DWORD access,
                           const platform::UniqueTokenHandle& token) {
  if (!token.IsValid()) return std::nullopt;
  // READ_CONTROL asks for no data: no sharing refuses it, and a running
  // program's file opens as well.
  platform::UniqueFileHandle item(platform::CreateFileW(
      path.c_str(), platform::kReadControl, kShareAll, nullptr, platform::kOpenExisting,
      platform::kFileFlagBackupSemantics | (ownEntry ? platform::kFileFlagOpenReparsePoint : 0),
      nullptr));
  if (!item.IsValid()) return std::nullopt;
  platform::DWORD needed = 0;
  platform::GetKernelObjectSecurity(item.Get(), kWholeSecurity, nullptr, 0, &needed);
  if (needed == 0) return std::nullopt;
  // A descriptor is read in 4-byte fields: whole DWORDs keep it aligned.
  std::vector<platform::DWORD> security((needed + sizeof(platform::DWORD) - 1) /
                                        sizeof(platform::DWORD));
  if (!platform::GetKernelObjectSecurity(item.Get(), kWholeSecurity, security.data(), needed,
                                         &needed)) {
    return std::nullopt;  // it grew meanwhile, or the read failed
  }
  const platform::GENERIC_MAPPING mapping{platform::kFileGenericRead, platform::kFileGenericWrite,
                                          platform::kFileGenericExecute, platform::kFileAllAccess};
  // Room for the privileges the check may list (it needs none of them).
  struct {
    platform::PRIVILEGE_SET set;
    platform::LUID_AND_ATTRIBUTES more[8];
  } privileges{};
  platform::DWORD privilegesSize = sizeof privileges;
  platform::DWORD granted = 0;
  platform::BOOL allowed = 0;
  if (!platform::AccessCheck(security.data(), token.Get(), access, &mapping, &privileges.set,
                             &privilegesSize, &granted, &allowed)) {
    return std::nullopt;
  }
  return allowed != 0;
}

// The folder that holds the item path names; nothing for a root.
std::optional<std::string> HoldingFolder(std::string_view path) {
  const std::optional<std::string> normal = VnBase::NormalizeFullPath(path);
  if (!normal) return std::nullopt;
  std::string_view item = *normal;
  while (item.size() > VnBase::RootLength(item) && VnBase::IsPathSeparator(item.back())) {
    item.remove_suffix(1);
  }
  const auto folder = VnBase::FolderPart(item);
  if (!folder) return std::nullopt;
  return std::string(*folder);
}

}  // namespace

VnBase::DeletionRight MayDelete(std::string_view path) {
  const platform::UniqueTokenHandle token = UserToken();
  const std::optional<std::string> folder = HoldingFolder(path);
  // The item is opened by its name, without the separator that marks a
  // folder line ("\\?\C:\" keeps its own: it is a root, which has no folder).
  std::u16string item = VnBase::ToWindowsPath(path);
  if (folder && !item.empty() && item.back() == u'\\') item.pop_back();
  return VnBase::DecideDeletionRight(
      [&]() -> std::optional<bool> {
        if (!folder) return std::nullopt;
        return Grants(VnBase::ToWindowsPath(*folder), false, platform::kFileDeleteChild, token);
      },
      [&] { return Grants(item, true, platform::kDelete, token); });
}

}  // namespace VnUtils
