// The fake's own machinery: fault injection and its reset, handle counting.
#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "platform/unique_handle.h"
#include "tests/sandbox/sandbox.h"

namespace {

using namespace platform;  // NOLINT(google-build-using-namespace)

TEST(FakeWorld, ScopedFaultHitsTheNthCallOnlyAndResets) {
  vorn_test::Sandbox box;
  box.MakeFile(box.Path("a"));
  box.MakeFile(box.Path("b"));
  box.MakeFile(box.Path("c"));
  const std::u16string a = VnBase::Utf8ToUtf16(box.Path("a"));
  const std::u16string b = VnBase::Utf8ToUtf16(box.Path("b"));
  const std::u16string c = VnBase::Utf8ToUtf16(box.Path("c"));
  {
    fake::ScopedFault fault(fake::Op::DeleteFileW, 2, kErrorSharingViolation);
    EXPECT_TRUE(DeleteFileW(a.c_str()));
    EXPECT_FALSE(DeleteFileW(b.c_str()));
    EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  }
  EXPECT_TRUE(DeleteFileW(b.c_str()));
  EXPECT_TRUE(DeleteFileW(c.c_str()));
  EXPECT_EQ(fake::CallCount(fake::Op::DeleteFileW), 4u);
}

TEST(FakeWorld, ReadFailureAfterBytes) {
  vorn_test::Sandbox box;
  box.MakeFile(box.Path("f"), "0123456789");
  const std::u16string f = VnBase::Utf8ToUtf16(box.Path("f"));
  fake::ScopedReadFailure failure(4, kErrorReadFault);
  UniqueFileHandle h(
      CreateFileW(f.c_str(), kGenericRead, kFileShareRead, nullptr, kOpenExisting, 0, nullptr));
  ASSERT_TRUE(h.IsValid());
  char buffer[16];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h.Get(), buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(ReadFile(h.Get(), buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(GetLastError(), kErrorReadFault);
  EXPECT_EQ(fake::OpenHandleCount(), 1u);
  h.Reset();
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST(FakeWorld, ListingThroughALinkShowsTheTarget) {
  vorn_test::Sandbox box;
  box.MakeFile(box.Path("target\\keep.txt"), "keep");
  ASSERT_TRUE(box.MakeDirLink(box.Path("tree\\link"), box.Path("target")));
  EXPECT_EQ(box.Attributes(box.Path("tree\\link")),
            kFileAttributeDirectory | kFileAttributeReparsePoint);
  EXPECT_EQ(box.ReadFile(box.Path("tree\\link\\keep.txt")), "keep");
  // Removing the link removes the entry only.
  const std::u16string link = VnBase::Utf8ToUtf16(box.Path("tree\\link"));
  EXPECT_TRUE(RemoveDirectoryW(link.c_str()));
  EXPECT_EQ(box.ReadFile(box.Path("target\\keep.txt")), "keep");
}

// What Windows does and Wine 8 does not show, as the in-memory Windows
// answers it: the file's own data stream names the file, and "C:x" is read
// against the drive's current folder; and the ANSI code page can be another.
TEST(FakeWorld, NamesWineDoesNotReadAsWindows) {
  vorn_test::Sandbox box;
  const auto W = [](std::string_view s) { return VnBase::Utf8ToUtf16(s); };
  struct Case {
    const char* label;
    std::string path;
    bool reachesTheFile;
  };
  const Case kCases[] = {
      {.label = "own data", .path = box.Path("x.dll::$DATA"), .reachesTheFile = true},
      {.label = "own data, short form", .path = box.Path("x.dll:$data"), .reachesTheFile = true},
      {.label = "a named stream", .path = box.Path("x.dll:extra"), .reachesTheFile = false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    box.MakeFile(box.Path("x.dll"), "x");
    EXPECT_EQ(GetFileAttributesW(W(c.path).c_str()) != kInvalidFileAttributes, c.reachesTheFile);
    EXPECT_EQ(DeleteFileW(W(c.path).c_str()) != 0, c.reachesTheFile);
    if (!c.reachesTheFile) {
      EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    }
    EXPECT_EQ(box.FileExists(box.Path("x.dll")), !c.reachesTheFile);
  }

  box.MakeFile(box.Path("current\\x.dll"));
  box.MakeFile("C:\\x.dll");
  fake::SetCurrentDirectory(W(box.Path("current")));
  EXPECT_TRUE(DeleteFileW(u"C:x.dll"));
  EXPECT_FALSE(box.Exists(box.Path("current\\x.dll")));
  EXPECT_TRUE(box.Exists("C:\\x.dll"));

  box.MakeKey(kHkeyCurrentUser, box.Key("V\xC3\xB6rn"));
  ASSERT_TRUE(fake::SetAnsiCodePage(65001));
  EXPECT_FALSE(fake::SetAnsiCodePage(932));
  UniqueKeyHandle key;
  EXPECT_EQ(RegOpenKeyExA(kHkeyCurrentUser, box.Key("V\xC3\xB6rn").c_str(), 0, kKeyQueryValue,
                          key.Receive()),
            0);
}

}  // namespace
