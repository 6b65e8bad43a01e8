/*
 * Arranges a scratch folder and a scratch registry key with the real Windows API and reads both
 * back into a Snapshot. SetUp stores the folder's path in scratch_, on which the file helpers, the
 * path helpers and Take depend, so none of them is useful before it has run. Registry helpers
 * start from the fixed kScratchKey instead. Take walks both trees recursively, and two snapshots
 * compare equal only when names, attributes, times, contents and values all match.
 */
#include "tests/view/machine_fixture.h"

#include "tests/wine/wine_support.h"

namespace vorn_test {

namespace {

// An empty relative path gives the base without a trailing backslash, so At() names the scratch
// folder itself and MakeKey(L"") the scratch key itself.
std::wstring Joined(std::wstring_view base, std::wstring_view relative) {
  std::wstring path(base);
  if (!relative.empty()) path += L"\\" + std::wstring(relative);
  return path;
}

// Depth first: folder is the full path being listed, relative the prefix for map keys. A folder
// that cannot be listed adds nothing below it, but its own entry is still stored by the calling
// level.
void TakeItems(const std::wstring& folder, const std::wstring& relative, Snapshot& out) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    // Without this skip, "." would send the recursion into the same folder again and ".." out of
    // the scratch tree.
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const std::wstring key = relative.empty() ? name : relative + L"\\" + name;
    // The high halves are widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    ItemState state{.attributes = data.dwFileAttributes,
                    .size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                    .written = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                               data.ftLastWriteTime.dwLowDateTime};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      TakeItems(path, key, out);
    } else {
      // A file that cannot be read is marked, so it does not pass for an empty one.
      state.contents = ReadFileText(path).value_or("(unreadable)");
    }
    out.items[key] = std::move(state);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

void TakeKeys(const std::wstring& path, const std::wstring& relative, Snapshot& out) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // The entry is made before any value is read, so a key without values still appears and differs
  // from a missing one. The scratch key itself is stored under the empty name.
  KeyState& state = out.keys[relative];
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    // Both sizes are overwritten by each call with the lengths found, so they are set anew for
    // every index.
    DWORD nameSize = 16384;
    BYTE data[4096];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (::RegEnumValueW(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
        ERROR_SUCCESS) {
      break;
    }
    state.values[name] = {type, std::vector<BYTE>(data, data + dataSize)};
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameSize = 256;
    if (::RegEnumKeyExW(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    TakeKeys(path + L"\\" + name, relative.empty() ? name : relative + L"\\" + name, out);
  }
  ::RegCloseKey(key);
}

}  // namespace

// Copies unit by unit, which loses nothing on Windows, where wchar_t is 16 bits wide; surrogate
// pairs stay intact.
std::u16string U16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

void MachineView::SetUp() {
  wchar_t temp[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, temp);
  scratch_ = std::wstring(temp) + L"vorn-view-" + std::to_wstring(::GetCurrentProcessId());
  // In the extended form: a test may leave names (a trailing dot or blank)
  // that no plain path reaches, and Wine gives the next run the same id.
  RemoveTree(L"\\\\?\\" + scratch_);
  // Creation fails if the folder still exists, so a leftover that could not be removed stops the
  // setup here.
  ASSERT_TRUE(::CreateDirectoryW(scratch_.c_str(), nullptr));
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
  MakeKey(L"");
}

void MachineView::TearDown() {
  RemoveTree(L"\\\\?\\" + scratch_);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
}

std::u16string MachineView::At(std::wstring_view relative) const {
  return U16(Joined(scratch_, relative));
}

std::wstring MachineView::Real(std::wstring_view relative) const {
  return Joined(scratch_, relative);
}

void MachineView::MakeFile(std::wstring_view relative, std::string_view contents,
                           DWORD attributes) const {
  const std::wstring path = Joined(scratch_, relative);
  ASSERT_TRUE(WriteFileText(path, std::string(contents))) << Narrow(path);
  // Attributes come after the contents, since a file already read-only could not be written. Zero
  // leaves them as the write made them.
  if (attributes != 0) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes));
  }
}

void MachineView::MakeFolder(std::wstring_view relative) const {
  MakeDirs(Joined(scratch_, relative));
}

void MachineView::MakeKey(std::wstring_view relative) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Joined(kScratchKey, relative).c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

void MachineView::SetValue(std::wstring_view relative, std::wstring_view name, DWORD type,
                           const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  // Opens the key or creates it, so a test needs no MakeKey call first.
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Joined(kScratchKey, relative).c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExW(key, std::wstring(name).c_str(), 0, type, data.data(),
                             static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// Low byte first: L"A" becomes 41 00 00 00, the last two bytes being the terminator. Empty text
// still gives two zero bytes.
std::vector<BYTE> MachineView::Text(std::wstring_view text) {
  std::vector<BYTE> bytes;
  for (wchar_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

Snapshot MachineView::Take() const {
  Snapshot out;
  TakeItems(scratch_, L"", out);
  TakeKeys(kScratchKey, L"", out);
  return out;
}

}  // namespace vorn_test
