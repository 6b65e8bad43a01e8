// The staging folder: a fresh "Vorn<hex>" folder in the user's temporary
// directory, into which the launcher copies the uninstaller.
#include "utils/staging.h"

#include <array>
#include <charconv>

#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/random.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

constexpr int kAttempts = 1000;
constexpr platform::DWORD kTempPathUnits = 4096;

// Only a folder makes the name taken: a file of that name lets the attempt
// go on to the creation, which then decides.
bool FolderExists(std::string_view path) {
  platform::WIN32_FIND_DATAW data{};
  platform::UniqueFindHandle find(
      platform::FindFirstFileW(VnBase::ToWindowsPath(path).c_str(), &data));
  return find.IsValid() && (data.dwFileAttributes & platform::kFileAttributeDirectory) != 0;
}

// CreateDirectoryW, creating missing parents first when it answers that the
// path was not found. A folder that exists already counts as made: another
// process may have made it between the test and the creation.
bool MakeFolder(std::string_view path) {
  const std::u16string wide = VnBase::ToWindowsPath(path);
  if (platform::CreateDirectoryW(wide.c_str(), nullptr)) return true;
  if (platform::GetLastError() == platform::kErrorAlreadyExists) return true;
  if (platform::GetLastError() != platform::kErrorPathNotFound) return false;

  // Nothing above a drive or a root can be made.
  auto parent = VnBase::FolderPart(path);
  if (!parent || VnBase::IsRootFolder(*parent) || !MakeFolder(*parent)) return false;

  if (platform::CreateDirectoryW(wide.c_str(), nullptr)) return true;
  return platform::GetLastError() == platform::kErrorAlreadyExists;
}

}  // namespace

std::string StagingFolderName(std::int32_t number) {
  std::array<char, 16> digits{};
  // Eight hex digits at most: the draw lies in [0, 2^31).
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number, 16).ptr;
  std::string name = "Vorn";
  for (const char* p = digits.data(); p != end; ++p) name += VnBase::AsciiUpper(*p);
  return name;
}

std::expected<std::string, VnBase::Failure> Utils::CreateStagingFolder() {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Without the temporary directory a relative name would land in the
    // current folder, which may be the installation folder being emptied.
    std::array<char16_t, kTempPathUnits> buffer{};
    const platform::DWORD n = platform::GetTempPathW(kTempPathUnits, buffer.data());
    if (n == 0 || n >= kTempPathUnits) return std::unexpected(VnBase::Failure{});

    // Windows ends the temporary path with a backslash; nothing is added.
    const std::string path = VnBase::Utf16ToUtf8(std::u16string_view(buffer.data(), n)) +
                             StagingFolderName(ProcessRandom::Next());
    if (FolderExists(path)) continue;
    if (MakeFolder(path)) return path;
  }
  return std::unexpected(VnBase::Failure{});
}

}  // namespace VnUtils
