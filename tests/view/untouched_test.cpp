// However much a view changes, the machine stays as it was: tree,
// attributes, sizes, times, contents, keys and values.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/fake/fake_windows.h"
#include "platform/windows.h"
#include "tests/view/machine_fixture.h"

namespace vorn_test {
namespace {

using Untouched = MachineView;

TEST_F(Untouched, NothingOnDiskOrInTheRegistryChangesWhateverTheViewDoes) {
  // Page sizes run from 0 to 3900 bytes, so an empty file is among them. Every third page, from 0
  // to 39, is read-only, 14 in all.
  for (int i = 0; i < 40; ++i) {
    const std::wstring n = std::to_wstring(i);
    MakeFile(L"app\\bin\\tool" + n + L".exe", "tool " + std::to_string(i));
    MakeFile(L"app\\doc\\page" + n + L".txt", std::string(i * 100, 'p'),
             i % 3 == 0 ? FILE_ATTRIBUTE_READONLY : 0);
  }
  MakeFile(L"app\\install.lst", "bin\\tool0.exe\n");
  MakeFolder(L"app\\empty");
  SetValue(L"", L"Keep", REG_SZ, Text(L"kept"));
  // Creates "Sub" on the way; the bytes are the number 1, lowest first.
  SetValue(L"Sub", L"Value", REG_DWORD, {1, 0, 0, 0});
  MakeKey(L"Sub\\Deeper");
  const Snapshot before = Take();
  // 40 tools, 40 pages, install.lst and the folders app, bin, doc and empty make 85. This makes
  // sure the tree was really laid out, as comparing two empty snapshots would prove nothing.
  ASSERT_EQ(before.items.size(), 85u);

  {
    platform::fake::ScopedView view;
    for (int i = 0; i < 40; ++i) {
      const std::wstring n = std::to_wstring(i);
      const std::u16string page = At(L"app\\doc\\page" + n + L".txt");
      // Clears the read-only attribute first, because Windows refuses to delete a file that has
      // it.
      EXPECT_TRUE(platform::SetFileAttributesW(page.c_str(), 0));
      EXPECT_TRUE(platform::DeleteFileW(page.c_str()));
      EXPECT_TRUE(platform::DeleteFileW(At(L"app\\bin\\tool" + n + L".exe").c_str()));
    }
    // Succeeds only because the loop emptied the folder in the view; on disk it still holds its 40
    // pages.
    EXPECT_TRUE(platform::RemoveDirectoryW(At(L"app\\doc").c_str()));
    EXPECT_TRUE(platform::RemoveDirectoryW(At(L"app\\empty").c_str()));
    EXPECT_TRUE(platform::CreateDirectoryW(At(L"app\\new").c_str(), nullptr));
    EXPECT_TRUE(
        platform::CopyFileW(At(L"app\\install.lst").c_str(), At(L"app\\new\\copy.lst").c_str(), 1));
    // Opened for writing, emptied: in the view only.
    platform::HANDLE list =
        platform::CreateFileW(At(L"app\\install.lst").c_str(), platform::kGenericWrite, 0, nullptr,
                              platform::kCreateAlways, 0, nullptr);
    EXPECT_NE(list, platform::kInvalidHandleValue);
    platform::CloseHandle(list);
    EXPECT_TRUE(platform::SetFileAttributesW(At(L"app").c_str(), platform::kFileAttributeHidden));

    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegOpenKeyExA(platform::kHkeyCurrentUser, "Software\\VornViewTest", 0,
                                      platform::kKeyQueryValue | platform::kKeySetValue, &key),
              0);
    EXPECT_EQ(platform::RegDeleteValueW(key, u"Keep"), 0);
    const std::vector<std::uint8_t> bytes = Text(L"new");
    EXPECT_EQ(platform::RegSetValueExW(key, u"Added", 0, platform::kRegSz, bytes.data(),
                                       static_cast<platform::DWORD>(bytes.size())),
              0);
    platform::RegCloseKey(key);
    // The subkey goes first, as a key that still has one cannot be deleted.
    EXPECT_EQ(
        platform::RegDeleteKeyW(platform::kHkeyCurrentUser, u"Software\\VornViewTest\\Sub\\Deeper"),
        0);
    EXPECT_EQ(platform::RegDeleteKeyW(platform::kHkeyCurrentUser, u"Software\\VornViewTest\\Sub"),
              0);
    platform::Sleep(60000);
    // The exact figure requires that the view's clock stood at 0 until the sleep, so none of the
    // steps before may have moved it.
    EXPECT_EQ(platform::fake::ClockMilliseconds(), 60000u);
  }

  // Taken after the view's scope has ended, so this also covers anything its destructor does. Last
  // write times are compared too, so a file rewritten with the same bytes would normally show.
  EXPECT_EQ(Take(), before);
}

}  // namespace
}  // namespace vorn_test
