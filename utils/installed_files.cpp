#include "utils/installed_files.h"

#include <array>

#include "base/text.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"

namespace VnUtils {

namespace {

constexpr platform::DWORD kBlockSize = 4096;

}  // namespace

std::expected<void, InstalledFiles::LoadError> ReadInstallList(
    std::string_view path, const std::function<void(const VnBase::ListLine&)>& take) {
  using LoadError = InstalledFiles::LoadError;
  const std::u16string widePath = VnBase::ToWindowsPath(path);
  // Shared for reading and writing: the installer (or an editor) may hold it.
  platform::UniqueFileHandle file(
      platform::CreateFileW(widePath.c_str(), platform::kGenericRead,
                            platform::kFileShareRead | platform::kFileShareWrite, nullptr,
                            platform::kOpenExisting, 0, nullptr));
  if (!file.IsValid()) {
    const platform::DWORD code = platform::GetLastError();
    if (platform::IsNotFound(code)) {
      return std::unexpected(LoadError::NotFound);
    }
    return std::unexpected(LoadError::CannotOpen);
  }

  VnBase::InstallListText text;
  const auto drain = [&] {
    while (const auto line = text.Next()) take(*line);
  };
  std::array<char, kBlockSize> block;
  for (;;) {
    platform::DWORD got = 0;
    if (!platform::ReadFile(file.Get(), block.data(), kBlockSize, &got, nullptr)) {
      // A list cut short is not the whole list: undoing only part of it
      // would leave items behind with nothing recording them. The line in
      // progress is dropped; whole lines read so far stay.
      return std::unexpected(LoadError::ReadFailed);
    }
    if (got == 0) break;
    text.Feed(std::string_view(block.data(), got));
    drain();
  }
  text.Finish();
  drain();
  return {};
}

std::expected<void, InstalledFiles::LoadError> InstalledFiles::Load(std::string_view path) {
  // Empty lines record nothing.
  return ReadInstallList(path, [this](const VnBase::ListLine& line) {
    if (!line.text.empty()) lines.emplace_back(line.text);
  });
}

}  // namespace VnUtils
