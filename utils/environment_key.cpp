#include "utils/environment_key.h"

#include <cstdint>
#include <vector>

#include "base/text.h"

namespace VnUtils {

namespace {

constexpr const char* kMachineSubKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kUserSubKey = "Environment";
constexpr char16_t kPathName[] = u"Path";
constexpr platform::DWORD kFirstReadSize = 4096;

}  // namespace

std::expected<platform::UniqueKeyHandle, platform::LONG> OpenEnvironmentKey(
    bool machine, platform::REGSAM access) {
  platform::UniqueKeyHandle key;
  // Only the handle is trusted, not the return code: both null and
  // INVALID_HANDLE_VALUE mean there is nothing to work with.
  const platform::LONG rc =
      platform::RegOpenKeyExA(machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser,
                              machine ? kMachineSubKey : kUserSubKey, 0, access, key.Receive());
  if (!key.IsValid()) {
    return std::unexpected(rc != static_cast<platform::LONG>(platform::kErrorSuccess)
                               ? rc
                               : static_cast<platform::LONG>(platform::kErrorInvalidHandle));
  }
  return key;
}

std::expected<StoredPath, platform::LONG> ReadStoredPath(platform::HKEY key) {
  std::vector<std::uint8_t> buffer(kFirstReadSize);
  platform::DWORD size = kFirstReadSize;
  platform::DWORD type = 0;
  platform::LONG rc =
      platform::RegQueryValueExW(key, kPathName, nullptr, &type, buffer.data(), &size);
  // The value may grow between two queries; each refusal reports the size
  // it needs now.
  while (rc == static_cast<platform::LONG>(platform::kErrorMoreData)) {
    buffer.assign(size, 0);
    rc = platform::RegQueryValueExW(key, kPathName, nullptr, &type, buffer.data(), &size);
  }
  if (rc != static_cast<platform::LONG>(platform::kErrorSuccess)) return std::unexpected(rc);
  const auto notText = static_cast<platform::LONG>(platform::kErrorInvalidData);
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return std::unexpected(notText);
  // A size the buffer cannot hold: no data.
  if (size > buffer.size()) return std::unexpected(notText);

  std::u16string wide = VnBase::FromUtf16LeBytes(buffer.data(), size);
  // Only the terminating NUL goes; a NUL stored before it is part of the text.
  if (!wide.empty() && wide.back() == u'\0') wide.pop_back();
  return StoredPath{VnBase::Utf16ToUtf8(wide), type == platform::kRegExpandSz};
}

}  // namespace VnUtils
