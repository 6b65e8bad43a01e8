// A scratch folder under the temp folder and a scratch key under HKCU,
// arranged with the real API, for the tests of the dry run's view of this
// machine; and a snapshot of both, to show that a view left them as they
// were.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vorn_test {

inline constexpr const wchar_t* kScratchKey = L"Software\\VornViewTest";

// What a file or folder is: attributes, size, last write, contents.
struct ItemState {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t written = 0;
  std::string contents;
  bool operator==(const ItemState&) const = default;
};

// What a key holds: its values (type and bytes) by name; subkeys are
// entries of their own, "Key\Sub".
struct KeyState {
  std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> values;
  bool operator==(const KeyState&) const = default;
};

// Every item below the scratch folder and every key below the scratch key,
// by relative path.
struct Snapshot {
  std::map<std::wstring, ItemState> items;
  std::map<std::wstring, KeyState> keys;
  bool operator==(const Snapshot&) const = default;
};

class MachineView : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scratch folder's path, or a path below it, as the boundary takes it.
  [[nodiscard]] std::u16string At(std::wstring_view relative = {}) const;
  [[nodiscard]] std::wstring Real(std::wstring_view relative) const;

  void MakeFile(std::wstring_view relative, std::string_view contents, DWORD attributes = 0) const;
  void MakeFolder(std::wstring_view relative) const;
  // Below the scratch key; the key is created with its parents.
  static void MakeKey(std::wstring_view relative);
  static void SetValue(std::wstring_view relative, std::wstring_view name, DWORD type,
                       const std::vector<BYTE>& data);
  static std::vector<BYTE> Text(std::wstring_view text);  // REG_SZ bytes with the NUL

  [[nodiscard]] Snapshot Take() const;

  std::wstring scratch_;
};

std::u16string U16(std::wstring_view text);

}  // namespace vorn_test
