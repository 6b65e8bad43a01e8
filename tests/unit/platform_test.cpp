// The codes that the logic branches on, pinned down in both worlds: where
// Wine and the fake disagree, the fake is wrong.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"

namespace {

using namespace platform;  // NOLINT(google-build-using-namespace)
using vorn_test::Sandbox;

// Turns the sandbox's UTF-8 paths into the UTF-16 the W calls take. The result is a temporary:
// W(x).c_str() may be passed straight into a call, but a pointer kept past that statement dangles,
// hence the named strings below.
std::u16string W(std::string_view s) { return VnBase::Utf8ToUtf16(s); }

class PlatformTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each test starts with a Sandbox of its own.
  Sandbox box_;
};

// Chooses the call a table row makes.
enum class Action { DeleteFile, RemoveDirectory };

// The rows share one tree and run in order, so a row that succeeds changes what later rows would
// find; no row uses a path that an earlier one removed.
TEST_F(PlatformTest, FileAndFolderCodes) {
  box_.MakeFile(box_.Path("plain.txt"), "x");
  box_.MakeFile(box_.Path("readonly.txt"), "x", kFileAttributeReadonly);
  box_.MakeFile(box_.Path("busy.txt"), "x");
  box_.MakeFile(box_.Path("full\\a.txt"), "x");
  box_.MakeDir(box_.Path("empty"));
  // Shares reading and writing but not deletion, which is what makes DeleteFileW fail on busy.txt.
  // The handle has to stay open until the loop is over.
  auto hold = box_.HoldOpen(box_.Path("busy.txt"), kFileShareRead | kFileShareWrite);
  ASSERT_NE(hold, nullptr);

  struct Case {
    const char* label;
    Action action;
    const char* relative;
    BOOL ok;
    // Compared only when the call fails; in rows that succeed it is not looked at.
    DWORD code;
  };
  // The codes tell a missing last name from a missing parent: "nothing.txt" is file not found
  // because its folder exists, while "nowhere\x.txt" is path not found because "nowhere" does not.
  const Case kCases[] = {
      {"missing file", Action::DeleteFile, "nothing.txt", 0, kErrorFileNotFound},
      {"file under a missing folder", Action::DeleteFile, "nowhere\\x.txt", 0, kErrorPathNotFound},
      {"read-only file", Action::DeleteFile, "readonly.txt", 0, kErrorAccessDenied},
      {"file open without delete sharing", Action::DeleteFile, "busy.txt", 0,
       kErrorSharingViolation},
      {"plain file", Action::DeleteFile, "plain.txt", 1, kErrorSuccess},
      {"non-empty folder", Action::RemoveDirectory, "full", 0, kErrorDirNotEmpty},
      {"missing folder", Action::RemoveDirectory, "nothing", 0, kErrorFileNotFound},
      {"folder under a missing folder", Action::RemoveDirectory, "nowhere\\x", 0,
       kErrorPathNotFound},
      {"empty folder with a trailing backslash", Action::RemoveDirectory, "empty\\", 1,
       kErrorSuccess},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::u16string path = W(box_.Path(c.relative));
    // Clears the code of the row before, so a failure that set none would show as 0 instead of
    // passing on a stale value.
    SetLastError(0);
    const BOOL ok =
        c.action == Action::DeleteFile ? DeleteFileW(path.c_str()) : RemoveDirectoryW(path.c_str());
    EXPECT_EQ(ok != 0, c.ok != 0);
    if (!ok) {
      EXPECT_EQ(GetLastError(), c.code);
    }
  }
  // A refused deletion must leave the read-only file in place, and the two successful rows must
  // really have removed their items, not merely reported it.
  EXPECT_TRUE(box_.FileExists(box_.Path("readonly.txt")));
  EXPECT_FALSE(box_.Exists(box_.Path("plain.txt")));
  EXPECT_FALSE(box_.Exists(box_.Path("empty")));
}

TEST_F(PlatformTest, ListingIncludesDotsAndFilesEvenForDirectorySearch) {
  box_.MakeFile(box_.Path("dir\\f.txt"));
  box_.MakeDir(box_.Path("dir\\sub"));
  // The separator before the wildcard is a forward slash here, which a plain path accepts like a
  // backslash.
  const std::u16string pattern = W(box_.Path("dir") + "/*");
  WIN32_FIND_DATAW data{};
  UniqueFindHandle find(FindFirstFileExW(pattern.c_str(), FINDEX_INFO_LEVELS::FindExInfoBasic,
                                         &data, FINDEX_SEARCH_OPS::FindExSearchLimitToDirectories,
                                         nullptr, 0));
  ASSERT_TRUE(find.IsValid());
  std::vector<std::string> names;
  // The first call has already filled data with an entry, so the body runs before FindNextFileW;
  // testing first would lose that entry.
  do {
    // The added slash marks folders, so one comparison of strings checks both names and kinds.
    names.push_back(VnBase::Utf16ToUtf8(data.cFileName) +
                    ((data.dwFileAttributes & kFileAttributeDirectory) ? "/" : ""));
  } while (FindNextFileW(find.Get(), &data));
  // The order of a listing is up to the file system. Sorted by byte, "../" comes before "./"
  // because '.' (0x2E) is less than '/' (0x2F).
  std::sort(names.begin(), names.end());
  // The directories-only search is advisory: the file comes too.
  EXPECT_EQ(names, (std::vector<std::string>{"../", "./", "f.txt", "sub/"}));
}

// A handle closed between a failing call and the caller's GetLastError (it
// went out of scope) must not change what the caller reads.
TEST_F(PlatformTest, ClosingAHandleKeepsTheLastError) {
  box_.MakeFile(box_.Path("dir\\f.txt"));
  const std::u16string pattern = W(box_.Path("dir") + "\\*");
  WIN32_FIND_DATAW data{};
  UniqueFindHandle find(FindFirstFileExW(pattern.c_str(), FINDEX_INFO_LEVELS::FindExInfoBasic,
                                         &data, FINDEX_SEARCH_OPS::FindExSearchNameMatch, nullptr,
                                         0));
  ASSERT_TRUE(find.IsValid());
  const std::u16string missing = W(box_.Path("missing.txt"));
  // Sets the code that must survive the closing of the find handle on the next line.
  EXPECT_FALSE(DeleteFileW(missing.c_str()));
  find.Reset();
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

// The folder is a parent of the "*" in the pattern, so its absence is path not found, not file not
// found.
TEST_F(PlatformTest, ListingAMissingFolderFails) {
  const std::u16string pattern = W(box_.Path("missing") + "/*");
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileExW(pattern.c_str(), FINDEX_INFO_LEVELS::FindExInfoBasic, &data,
                              FINDEX_SEARCH_OPS::FindExSearchNameMatch, nullptr, 0);
  EXPECT_EQ(h, kInvalidHandleValue);
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

// Registry calls return their code directly instead of through GetLastError, as a signed LONG,
// hence the casts of the DWORD constants.
TEST_F(PlatformTest, RegistryCodes) {
  const std::string parent = box_.Key("parent");
  box_.MakeKey(kHkeyCurrentUser, parent + "\\child");
  box_.MakeKey(kHkeyCurrentUser, box_.Key("leaf"));

  // RegDeleteKeyW does not remove a key that still has subkeys; "parent" has "child", so it is
  // refused and can be opened further down.
  EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, W(parent).c_str()),
            static_cast<LONG>(kErrorAccessDenied));
  EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, W(box_.Key("missing")).c_str()),
            static_cast<LONG>(kErrorFileNotFound));
  EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, W(box_.Key("leaf")).c_str()), 0);
  EXPECT_FALSE(box_.KeyExists(kHkeyCurrentUser, box_.Key("leaf")));

  UniqueKeyHandle key;
  // The set right is needed as well as the query right, for the RegDeleteValueW and RegSetValueExW
  // calls below.
  ASSERT_EQ(RegOpenKeyExA(kHkeyCurrentUser, parent.c_str(), 0, kKeyQueryValue | kKeySetValue,
                          key.Receive()),
            0);
  DWORD type = 0;
  std::uint8_t data[8];
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key.Get(), u"Missing", nullptr, &type, data, &size),
            static_cast<LONG>(kErrorFileNotFound));
  EXPECT_EQ(RegDeleteValueW(key.Get(), u"Missing"), static_cast<LONG>(kErrorFileNotFound));

  const std::u16string text = u"0123456789";
  // The size is in bytes and counts the terminator: (10 + 1) * 2 = 22.
  ASSERT_EQ(RegSetValueExW(key.Get(), u"Long", 0, kRegSz,
                           reinterpret_cast<const std::uint8_t*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2)),
            0);
  // The size goes in as the room available and comes out as the length of the value, so it is set
  // again before each query.
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key.Get(), u"Long", nullptr, &type, data, &size),
            static_cast<LONG>(kErrorMoreData));
  // With only 8 bytes of room the call fails but still reports the full 22 needed.
  EXPECT_EQ(size, 22u);

  HKEY missing = nullptr;
  EXPECT_EQ(
      RegOpenKeyExA(kHkeyCurrentUser, box_.Key("missing").c_str(), 0, kKeyQueryValue, &missing),
      static_cast<LONG>(kErrorFileNotFound));
}

TEST_F(PlatformTest, CreateDirectoryCodes) {
  const std::u16string dir = W(box_.Path("made"));
  EXPECT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(dir.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  // CreateDirectoryW makes only the last folder of a path; "a" and "a\b" are missing, so nothing
  // is made.
  const std::u16string deep = W(box_.Path("a\\b\\c"));
  EXPECT_FALSE(CreateDirectoryW(deep.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

// The Restart Manager on a file nobody holds: it lists nobody and needs no
// room, and the session ends. (Wine's answers every call so, whatever holds
// the file.)
TEST_F(PlatformTest, RestartManagerListsNobodyForAFileNobodyHolds) {
  box_.MakeFile(box_.Path("free.txt"), "x");
  DWORD number = 0;
  // The session key needs one more character than its length, for the terminator.
  char16_t key[kCchRmSessionKey + 1] = {};
  ASSERT_EQ(RmStartSession(&number, 0, key), kErrorSuccess);
  UniqueRmSession session(number);
  const std::u16string path = W(box_.Path("free.txt"));
  const char16_t* files[] = {path.c_str()};
  EXPECT_EQ(RmRegisterResources(session.Get(), 1, files, 0, nullptr, 0, nullptr), kErrorSuccess);
  // Starts at 99, and count at 1, so the zeros checked below can only have been written by the
  // call.
  UINT needed = 99;
  UINT count = 1;
  RM_PROCESS_INFO info[1] = {};
  DWORD reasons = 0;
  EXPECT_EQ(RmGetList(session.Get(), &needed, &count, info, &reasons), kErrorSuccess);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  // Release gives the session up from its owner, so it is ended here once and the code can be
  // checked.
  EXPECT_EQ(RmEndSession(session.Release()), kErrorSuccess);
}

TEST_F(PlatformTest, TempPathEndsWithSeparator) {
  char16_t buffer[4096];
  const DWORD n = GetTempPathW(4096, buffer);
  // Also guards the index below: with n at 0, n - 1 would wrap round to 4294967295.
  ASSERT_GT(n, 0u);
  EXPECT_EQ(buffer[n - 1], u'\\');
}

}  // namespace
