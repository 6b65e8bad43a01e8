// Keys and values of this machine seen through a view, as an unelevated
// program is answered: read as they are, changed in memory only.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "platform/windows.h"
#include "tests/view/machine_fixture.h"

namespace vorn_test {
namespace {

// The same key as kScratchKey, in the narrow form RegOpenKeyExA takes. The two must stay in step,
// or the view would be asked about a key the fixture never arranged.
constexpr const char* kKey = "Software\\VornViewTest";

std::string Below(const char* relative) { return std::string(kKey) + "\\" + relative; }

// A value as the boundary reads it: type and bytes, or the code.
struct Read {
  platform::LONG code = 0;
  platform::DWORD type = 0;
  std::vector<std::uint8_t> data;
};

// Opens the key with the query right alone and asks twice: first without a buffer for type and
// size, then for the bytes. A failure at any step ends up in code; when the open or the first
// query fails, data stays empty.
Read ReadValue(platform::HKEY root, const std::string& key, const char16_t* name) {
  Read out;
  platform::HKEY opened = nullptr;
  out.code = platform::RegOpenKeyExA(root, key.c_str(), 0, platform::kKeyQueryValue, &opened);
  // Nothing was opened, so there is nothing to close.
  if (out.code != 0) return out;
  platform::DWORD size = 0;
  out.code = platform::RegQueryValueExW(opened, name, nullptr, &out.type, nullptr, &size);
  if (out.code == 0) {
    out.data.resize(size);
    out.code = platform::RegQueryValueExW(opened, name, nullptr, &out.type, out.data.data(), &size);
  }
  platform::RegCloseKey(opened);
  return out;
}

// Asks the real registry even while a view is active, as the leading :: picks the Windows
// function. With no buffer given, only existence is tested, whatever the type.
bool RealValueExists(const wchar_t* name) {
  return ::RegGetValueW(HKEY_CURRENT_USER, kScratchKey, name, RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

using RegistryView = MachineView;

TEST_F(RegistryView, ReadsValuesWithTheirTypesAndBytes) {
  std::vector<BYTE> large(5000);
  // The product is cut to a byte: index 37 gives 259, stored as 3. The pattern runs through all
  // 256 byte values, zeros included, so data handled as text would show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 7);
  // The bytes of 0x12345678 as a REG_DWORD stores them, lowest first.
  const std::vector<BYTE> number = {0x78, 0x56, 0x34, 0x12};
  SetValue(L"", L"Text", REG_SZ, Text(L"some text"));
  SetValue(L"", L"Expand", REG_EXPAND_SZ, Text(L"%SystemRoot%\\x"));
  SetValue(L"", L"Number", REG_DWORD, number);
  SetValue(L"", L"Large", REG_BINARY, large);
  struct Case {
    const char16_t* name;
    platform::LONG code;
    platform::DWORD type;
    std::vector<std::uint8_t> data;
  };
  // "EXPAND" asks for the value stored as "Expand", since value names ignore case. Its data must
  // come back with %SystemRoot% still in it: reading does not expand.
  const Case kCases[] = {
      {.name = u"Text", .code = 0, .type = REG_SZ, .data = Text(L"some text")},
      {.name = u"EXPAND", .code = 0, .type = REG_EXPAND_SZ, .data = Text(L"%SystemRoot%\\x")},
      {.name = u"Number", .code = 0, .type = REG_DWORD, .data = number},
      {.name = u"Large", .code = 0, .type = REG_BINARY, .data = large},
      {.name = u"Missing", .code = platform::kErrorFileNotFound},
  };
  platform::fake::ScopedView view;
  for (const Case& c : kCases) {
    SCOPED_TRACE(VnBase::Utf16ToUtf8(c.name));
    const Read read = ReadValue(platform::kHkeyCurrentUser, kKey, c.name);
    EXPECT_EQ(read.code, c.code);
    // A failed read has no type or data to compare.
    if (c.code != 0) continue;
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.data, c.data);
  }
}

TEST_F(RegistryView, AValueDeletedInTheViewStaysInTheRegistry) {
  SetValue(L"", L"Name", REG_SZ, Text(L"value"));

  platform::fake::ScopedView view;
  platform::HKEY key = nullptr;
  ASSERT_EQ(platform::RegOpenKeyExA(platform::kHkeyCurrentUser, kKey, 0,
                                    platform::kKeyQueryValue | platform::kKeySetValue, &key),
            0);
  EXPECT_EQ(platform::RegDeleteValueW(key, u"Name"), 0);
  // The second deletion must miss, which shows that the first one took effect in the view.
  EXPECT_EQ(platform::RegDeleteValueW(key, u"Name"), platform::kErrorFileNotFound);
  const std::vector<std::uint8_t> set = Text(L"set in the view");
  EXPECT_EQ(platform::RegSetValueExW(key, u"Other", 0, platform::kRegSz, set.data(),
                                     static_cast<platform::DWORD>(set.size())),
            0);
  platform::RegCloseKey(key);
  // ReadValue opens a handle of its own after the first was closed, so the changes must belong to
  // the view and not to the handle that made them.
  EXPECT_EQ(ReadValue(platform::kHkeyCurrentUser, kKey, u"Name").code,
            platform::kErrorFileNotFound);
  EXPECT_EQ(ReadValue(platform::kHkeyCurrentUser, kKey, u"Other").data, set);
  // The real registry shows the reverse of the view: the deleted value is there and the added one
  // is not.
  EXPECT_TRUE(RealValueExists(L"Name"));
  EXPECT_FALSE(RealValueExists(L"Other"));
}

TEST_F(RegistryView, ListsSubkeysAsStored) {
  MakeKey(L"Parent\\First Child");
  MakeKey(L"Parent\\second");

  platform::fake::ScopedView view;
  platform::HKEY key = nullptr;
  // Opened as "parent" though created as "Parent": key names ignore case on lookup, while the
  // names listed below must keep the case they were created with.
  ASSERT_EQ(platform::RegOpenKeyExA(platform::kHkeyCurrentUser, Below("parent").c_str(), 0,
                                    platform::kKeyEnumerateSubKeys, &key),
            0);
  std::vector<std::u16string> names;
  for (platform::DWORD index = 0;; ++index) {
    char16_t name[256];
    // In: room in characters. Out: the name's length without the terminator, which is why it is
    // reset for each index and then used to build the string.
    platform::DWORD size = 256;
    if (platform::RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) {
      break;
    }
    names.emplace_back(name, size);
  }
  platform::RegCloseKey(key);
  // The vectors compare in order, so the listing has to give "First Child" before "second".
  EXPECT_EQ(names, (std::vector<std::u16string>{u"First Child", u"second"}));
}

// Deleting a key, each row in a fresh view of the same keys: what an
// unelevated program is answered.
TEST_F(RegistryView, KeyDeletionsAnswerAsToAStandardUser) {
  MakeKey(L"Parent\\Child");
  MakeKey(L"Leaf");
  struct Case {
    const char* label;
    platform::HKEY root;
    std::string key;
    platform::LONG code;
  };
  // Two rows expect access denied for different reasons: "Parent" because a key with subkeys
  // cannot be deleted this way, the machine key because a standard user may not delete it even
  // though it has no subkeys.
  const Case kCases[] = {
      {.label = "a key without subkeys",
       .root = platform::kHkeyCurrentUser,
       .key = Below("Leaf"),
       .code = 0},
      {.label = "a key with a subkey",
       .root = platform::kHkeyCurrentUser,
       .key = Below("Parent"),
       .code = platform::kErrorAccessDenied},
      {.label = "a missing key",
       .root = platform::kHkeyCurrentUser,
       .key = Below("Missing"),
       .code = platform::kErrorFileNotFound},
      {.label = "a machine key without subkeys",
       .root = platform::kHkeyLocalMachine,
       .key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
       .code = platform::kErrorAccessDenied},
  };
  const Snapshot before = Take();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Made inside the loop, so a deletion in one row cannot change the answer in the next.
    platform::fake::ScopedView view;
    EXPECT_EQ(platform::RegDeleteKeyW(c.root, VnBase::Utf8ToUtf16(c.key).c_str()), c.code);
  }
  // The "Leaf" row succeeds in its view, so this comparison also shows that a granted deletion
  // never reached the real key.
  EXPECT_EQ(Take(), before);
}

TEST_F(RegistryView, AKeyGoesOnceItsSubkeysAreDeletedInTheView) {
  MakeKey(L"Parent\\Child");

  platform::fake::ScopedView view;
  // Refused while the child is there. The same call succeeds further down, after only the child
  // was deleted, so the view counts subkeys by its own state and not by the registry's.
  EXPECT_EQ(platform::RegDeleteKeyW(platform::kHkeyCurrentUser,
                                    VnBase::Utf8ToUtf16(Below("Parent")).c_str()),
            platform::kErrorAccessDenied);
  EXPECT_EQ(platform::RegDeleteKeyW(platform::kHkeyCurrentUser,
                                    VnBase::Utf8ToUtf16(Below("Parent\\Child")).c_str()),
            0);
  EXPECT_EQ(platform::RegDeleteKeyW(platform::kHkeyCurrentUser,
                                    VnBase::Utf8ToUtf16(Below("Parent")).c_str()),
            0);
  platform::HKEY key = nullptr;
  EXPECT_EQ(platform::RegOpenKeyExA(platform::kHkeyCurrentUser, Below("Parent").c_str(), 0,
                                    platform::kKeyQueryValue, &key),
            platform::kErrorFileNotFound);
  HKEY real = nullptr;
  // Finding the child is enough to show that the parent survived too, as a key cannot exist
  // without its parent.
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VornViewTest\\Parent\\Child", 0,
                            KEY_READ, &real),
            ERROR_SUCCESS);
  ::RegCloseKey(real);
}

TEST_F(RegistryView, MachineValuesAreReadButNotWritten) {
  const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  wchar_t path[32767];
  // In bytes, not characters: 65534 going in, and the length of the data after the call.
  DWORD size = sizeof path;
  // RRF_NOEXPAND keeps variables such as %SystemRoot% as stored. Expanded text could differ in
  // length from the raw bytes the view returns, and the size comparison below would fail.
  ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE,
                           L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                           L"Path", RRF_RT_ANY | RRF_NOEXPAND, nullptr, path, &size),
            ERROR_SUCCESS);

  platform::fake::ScopedView view;
  const Read read = ReadValue(platform::kHkeyLocalMachine, kEnvironment, u"Path");
  ASSERT_EQ(read.code, 0);
  EXPECT_EQ(read.data.size(), size);
  platform::HKEY key = nullptr;
  // Asking for the write right fails the whole open, although the query right alone is granted
  // just below.
  EXPECT_EQ(platform::RegOpenKeyExA(platform::kHkeyLocalMachine, kEnvironment, 0,
                                    platform::kKeyQueryValue | platform::kKeySetValue, &key),
            platform::kErrorAccessDenied);
  ASSERT_EQ(platform::RegOpenKeyExA(platform::kHkeyLocalMachine, kEnvironment, 0,
                                    platform::kKeyQueryValue, &key),
            0);
  // The handle carries only the query right, so the deletion is refused as well.
  EXPECT_EQ(platform::RegDeleteValueW(key, u"Path"), platform::kErrorAccessDenied);
  platform::RegCloseKey(key);
}

}  // namespace
}  // namespace vorn_test
