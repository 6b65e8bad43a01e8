#include "uninstall/own_path.h"

#include <vector>

#include "base/text.h"
#include "platform/windows.h"

namespace VnUninstall {

std::expected<std::string, VnBase::Failure> OwnPath() {
  // Grow the buffer until the whole path fits: a path cut at MAX_PATH would
  // name another folder as the installation folder.
  std::vector<char16_t> buffer(260);
  for (;;) {
    const auto size = static_cast<platform::DWORD>(buffer.size());
    const platform::DWORD n = platform::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) return std::unexpected(VnBase::Failure{});
    if (n < size) return VnBase::Utf16ToUtf8(std::u16string_view(buffer.data(), n));
    if (buffer.size() >= 32768 * 2) return std::unexpected(VnBase::Failure{});
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace VnUninstall
