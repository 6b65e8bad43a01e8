// The read-only questions the dry run asks, and the answers of the removal
// calls it predicts, pinned down in both worlds: where Wine and the fake
// disagree, the fake is wrong.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"

namespace {

using namespace platform;  // NOLINT(google-build-using-namespace)
using vorn_test::Sandbox;

// The returned string is a temporary that lives to the end of the full expression, so
// W(...).c_str() may be passed straight to a call but must not be stored.
std::u16string W(std::string_view s) { return VnBase::Utf8ToUtf16(s); }

// GoogleTest builds a new fixture for each test, so each one starts with its own box_.
class PlatformQueriesTest : public ::testing::Test {
 protected:
  Sandbox box_;
};

// A missing last name and a missing folder above it give different codes, and a trailing backslash
// is accepted on a folder but makes a file "path not found".
TEST_F(PlatformQueriesTest, FileAttributes) {
  box_.MakeFile(box_.Path("plain.txt"), "x");
  box_.MakeFile(box_.Path("readonly.txt"), "x", kFileAttributeReadonly);
  box_.MakeDir(box_.Path("folder"));

  struct Case {
    const char* label;
    const char* relative;
    DWORD has;   // bits that must be set; 0 with a code: the call fails
    DWORD code;  // GetLastError after a failure
  };
  const Case kCases[] = {
      {.label = "file", .relative = "plain.txt", .has = 0, .code = 0},
      {.label = "read-only file", .relative = "readonly.txt", .has = kFileAttributeReadonly},
      {.label = "folder", .relative = "folder", .has = kFileAttributeDirectory},
      {.label = "folder with a trailing backslash",
       .relative = "folder\\",
       .has = kFileAttributeDirectory},
      {.label = "missing", .relative = "nothing.txt", .code = kErrorFileNotFound},
      {.label = "under a missing folder", .relative = "nowhere\\x.txt", .code = kErrorPathNotFound},
      {.label = "file with a trailing backslash",
       .relative = "plain.txt\\",
       .code = kErrorPathNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::u16string path = W(box_.Path(c.relative));
    // Clears the code an earlier row left behind, which could otherwise pass for the one expected
    // here.
    SetLastError(0);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (c.code != 0) {
      EXPECT_EQ(attributes, kInvalidFileAttributes);
      EXPECT_EQ(GetLastError(), c.code);
    } else {
      // This must stop the test: the invalid value has all bits set, so the check of the wanted
      // bits below would pass on it.
      ASSERT_NE(attributes, kInvalidFileAttributes);
      EXPECT_EQ(attributes & c.has, c.has);
      // Compares the folder bit in both directions. The plain file's row has no wanted bits, so
      // the check above holds for any attributes and only this one shows that it is not a folder.
      EXPECT_EQ((attributes & kFileAttributeDirectory) != 0,
                (c.has & kFileAttributeDirectory) != 0);
    }
  }
}

// What a line aimed at the wrong kind of item meets: the dry run predicts a
// failure of the pass from these codes.
// Which file a path leads to: the same through a folder link and in another
// spelling, another for another file.
TEST_F(PlatformQueriesTest, FileIdentityWhateverThePath) {
  box_.MakeFile(box_.Path("App\\install.lst"), "x");
  box_.MakeFile(box_.Path("App\\other.lst"), "y");
  // The link points at the folder that holds it, so App\doc\install.lst and App\install.lst are
  // one file reached by two paths.
  ASSERT_TRUE(box_.MakeDirLink(box_.Path("App\\doc"), box_.Path("App")));
  // Access 0 is enough to ask for a file's information without reading its data, and sharing
  // everything avoids a clash with other open handles. A path that cannot be opened gives nullopt.
  const auto identity = [](const std::string& path) -> std::optional<std::string> {
    UniqueFileHandle file(CreateFileW(W(path).c_str(), 0,
                                      kFileShareRead | kFileShareWrite | kFileShareDelete, nullptr,
                                      kOpenExisting, kFileFlagBackupSemantics, nullptr));
    if (!file.IsValid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
    // A file index is unique only within its volume, so the serial number is part of the identity.
    // The colons keep the pairs 1, 23 and 12, 3 from giving the same text.
    return std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string(information.nFileIndexHigh) + ":" +
           std::to_string(information.nFileIndexLow);
  };
  const auto list = identity(box_.Path("App\\install.lst"));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(identity(box_.Path("App\\doc\\install.lst")), list);
  EXPECT_EQ(identity(box_.Path("APP\\Install.LST")), list);
  EXPECT_NE(identity(box_.Path("App\\other.lst")), list);
  EXPECT_EQ(identity(box_.Path("App\\missing.lst")), std::nullopt);
}

// Each call must refuse the other's kind with its own code and leave the item in place. For
// RemoveDirectoryW on a file, a trailing backslash changes the code from kErrorDirectory to 123.
TEST_F(PlatformQueriesTest, RemovalOfTheOtherKind) {
  box_.MakeFile(box_.Path("plain.txt"), "x");
  box_.MakeDir(box_.Path("folder"));
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(W(box_.Path("folder")).c_str()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(RemoveDirectoryW(W(box_.Path("plain.txt")).c_str()));
  EXPECT_EQ(GetLastError(), kErrorDirectory);
  EXPECT_FALSE(RemoveDirectoryW(W(box_.Path("plain.txt\\")).c_str()));
  EXPECT_EQ(GetLastError(), 123u);  // ERROR_INVALID_NAME
  EXPECT_TRUE(box_.FileExists(box_.Path("plain.txt")));
  EXPECT_TRUE(box_.DirExists(box_.Path("folder")));
}

TEST_F(PlatformQueriesTest, ValueByName) {
  const std::string key = box_.Key("env");
  box_.SetString(kHkeyCurrentUser, key, "VORN_HOME", "C:\\Vorn");
  box_.SetValue(kHkeyCurrentUser, key, "Count", kRegDword, {1, 0, 0, 0});

  UniqueKeyHandle readable;
  ASSERT_EQ(RegOpenKeyExA(kHkeyCurrentUser, key.c_str(), 0, kKeyQueryValue, readable.Receive()), 0);
  DWORD type = 0;
  // With neither buffer nor size the call reports just the type. The lower-case name finds
  // VORN_HOME, as value names ignore case.
  EXPECT_EQ(RegQueryValueExW(readable.Get(), u"vorn_home", nullptr, &type, nullptr, nullptr), 0);
  EXPECT_EQ(type, kRegSz);
  std::uint8_t data[16] = {};
  // Goes in as the buffer's 16 bytes and comes back as the value's 4.
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(readable.Get(), u"Count", nullptr, &type, data, &size), 0);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 1);
  // The trailing blank is part of the name, so this is another value, which does not exist.
  EXPECT_EQ(RegQueryValueExW(readable.Get(), u"VORN_HOME ", nullptr, &type, nullptr, nullptr),
            static_cast<LONG>(kErrorFileNotFound));

  // The right to list subkeys does not include reading values: the value exists, yet the answer is
  // "access denied" and not "not found".
  UniqueKeyHandle enumerateOnly;
  ASSERT_EQ(RegOpenKeyExA(kHkeyCurrentUser, key.c_str(), 0, kKeyEnumerateSubKeys,
                          enumerateOnly.Receive()),
            0);
  EXPECT_EQ(RegQueryValueExW(enumerateOnly.Get(), u"VORN_HOME", nullptr, &type, nullptr, nullptr),
            static_cast<LONG>(kErrorAccessDenied));
}

TEST_F(PlatformQueriesTest, Subkeys) {
  const std::string parent = box_.Key("parent");
  box_.MakeKey(kHkeyCurrentUser, parent + "\\Beta");
  // Only alpha may show up in the listing; deeper lies one level further down.
  box_.MakeKey(kHkeyCurrentUser, parent + "\\alpha\\deeper");

  UniqueKeyHandle key;
  ASSERT_EQ(RegOpenKeyExA(kHkeyCurrentUser, parent.c_str(), 0,
                          kKeyQueryValue | kKeyEnumerateSubKeys, key.Receive()),
            0);
  std::vector<std::string> names;
  // Any code but 0 ends the loop, so an unexpected error fails the check instead of looping
  // forever.
  for (DWORD index = 0;; ++index) {
    char16_t name[256];
    // Set anew for each call, which replaces the capacity with the length of the name found,
    // without its NUL.
    DWORD size = 256;
    const LONG rc =
        RegEnumKeyExW(key.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) {
      EXPECT_EQ(rc, static_cast<LONG>(kErrorNoMoreItems));
      break;
    }
    names.push_back(VnBase::Utf16ToUtf8(std::u16string_view(name, size)));
  }
  // Direct subkeys only, in the registry's order: case-blind by name.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta"}));

  // Index 0 is "alpha", which needs six units with its NUL, so three are too few and the call must
  // say so instead of cutting the name.
  char16_t small[3];
  DWORD size = 3;
  EXPECT_EQ(RegEnumKeyExW(key.Get(), 0, small, &size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(kErrorMoreData));

  // The reverse of the check in ValueByName: the right to read values does not include listing
  // subkeys.
  UniqueKeyHandle queryOnly;
  ASSERT_EQ(RegOpenKeyExA(kHkeyCurrentUser, parent.c_str(), 0, kKeyQueryValue, queryOnly.Receive()),
            0);
  // The full capacity again, so that a short buffer cannot be the reason for the refusal.
  size = 256;
  char16_t name[256];
  EXPECT_EQ(RegEnumKeyExW(queryOnly.Get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(kErrorAccessDenied));
}

}  // namespace
