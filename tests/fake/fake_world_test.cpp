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

}  // namespace
