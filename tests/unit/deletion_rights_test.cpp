// Who may delete a file or folder: the rule on the two answers, the worker's
// question of Windows, and the security calls it is made of, in both worlds.
// Wine takes a file's security from its Unix mode, which lets its owner do
// everything: a refusal is shown in the in-memory Windows only.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/deletion_right.h"
#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/deletion_rights.h"

namespace {

using namespace platform;  // NOLINT(google-build-using-namespace)
using VnBase::DeletionRight;

// The two answers are passed as callables so that the second question can be left out. An empty
// optional is a question that got no answer. It never counts as a refusal: an unanswered folder
// with a refusing item gives Unknown, because the folder might still have granted the deletion.
TEST(DeletionRight, EitherGrantIsEnoughAndOnlyTwoRefusalsRefuse) {
  struct Case {
    std::optional<bool> folder;  // FILE_DELETE_CHILD on the folder
    std::optional<bool> item;    // DELETE on the item
    DeletionRight right;
    bool itemAsked;
  };
  const Case kCases[] = {
      {.folder = true, .item = false, .right = DeletionRight::Allowed, .itemAsked = false},
      {.folder = true, .item = std::nullopt, .right = DeletionRight::Allowed, .itemAsked = false},
      {.folder = false, .item = true, .right = DeletionRight::Allowed, .itemAsked = true},
      {.folder = std::nullopt, .item = true, .right = DeletionRight::Allowed, .itemAsked = true},
      {.folder = false, .item = false, .right = DeletionRight::Refused, .itemAsked = true},
      {.folder = false, .item = std::nullopt, .right = DeletionRight::Unknown, .itemAsked = true},
      {.folder = std::nullopt, .item = false, .right = DeletionRight::Unknown, .itemAsked = true},
      {.folder = std::nullopt,
       .item = std::nullopt,
       .right = DeletionRight::Unknown,
       .itemAsked = true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "folder " << c.folder.value_or(2) << ", item " << c.item.value_or(2));
    // Set only inside the second callable, so it shows whether the item was asked. After a grant
    // from the folder it must stay false.
    bool asked = false;
    EXPECT_EQ(VnBase::DecideDeletionRight([&] { return c.folder; },
                                          [&] {
                                            asked = true;
                                            return c.item;
                                          }),
              c.right);
    EXPECT_EQ(asked, c.itemAsked);
  }
}

class DeletionRightsTest : public ::testing::Test {
 protected:
  // Built anew for each test, so no file carries over from one to the next.
  vorn_test::Sandbox box_;
};

TEST_F(DeletionRightsTest, TheUserMayDeleteAnOrdinaryFileAndFolder) {
  box_.MakeFile(box_.Path("bin\\vorn.exe"), "x");
  box_.MakeDir(box_.Path("empty"));
  // A trailing backslash marks a folder. The last path reaches the folder empty by way of bin and
  // "..", and must get the same answer.
  for (const char* relative : {"bin\\vorn.exe", "bin\\", "empty\\", "bin\\..\\empty\\"}) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(VnUtils::MayDelete(box_.Path(relative)), DeletionRight::Allowed);
  }
}

// The codes of the calls the question is made of. Where Wine and the
// in-memory Windows disagree, the in-memory Windows is wrong.
TEST_F(DeletionRightsTest, SecurityCallsAnswerAsWindows) {
  const std::string path = box_.Path("a.dll");
  box_.MakeFile(path, "x");
  const std::u16string wide = VnBase::Utf8ToUtf16(path);
  // Two handles to the same file are open at once below, so each shares everything.
  constexpr DWORD kShareAll = kFileShareRead | kFileShareWrite | kFileShareDelete;
  // AccessCheck needs the owner and group as well as the DACL. A row below shows what happens
  // without them.
  constexpr DWORD kWhole =
      kOwnerSecurityInformation | kGroupSecurityInformation | kDaclSecurityInformation;
  // AccessCheck requires a mapping from generic to file rights. DELETE is a standard right, so it
  // passes through unchanged.
  const GENERIC_MAPPING mapping{kFileGenericRead, kFileGenericWrite, kFileGenericExecute,
                                kFileAllAccess};

  // This is a primary token, and AccessCheck takes only impersonation tokens, so a duplicate is
  // made from it. The duplicate right is asked for here because DuplicateToken needs it.
  UniqueTokenHandle process;
  ASSERT_TRUE(
      OpenProcessToken(GetCurrentProcess(), kTokenQuery | kTokenDuplicate, process.Receive()));
  UniqueTokenHandle user;
  ASSERT_TRUE(DuplicateToken(process.Get(), SECURITY_IMPERSONATION_LEVEL::SecurityIdentification,
                             user.Receive()));

  // The security is read through READ_CONTROL, and its size asked first.
  UniqueFileHandle bare(
      CreateFileW(wide.c_str(), 0, kShareAll, nullptr, kOpenExisting, 0, nullptr));
  ASSERT_TRUE(bare.IsValid());
  DWORD needed = 0;
  std::vector<DWORD> buffer(64);
  // Cleared before each call expected to fail, so that a code left by an earlier call cannot pass
  // for its answer.
  SetLastError(0);
  // This handle was opened with no access rights, so it lacks READ_CONTROL. The 64 DWORDs are the
  // 256 bytes offered.
  EXPECT_FALSE(GetKernelObjectSecurity(bare.Get(), kWhole, buffer.data(), 256, &needed));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);

  UniqueFileHandle file(
      CreateFileW(wide.c_str(), kReadControl, kShareAll, nullptr, kOpenExisting, 0, nullptr));
  ASSERT_TRUE(file.IsValid());
  SetLastError(0);
  EXPECT_FALSE(GetKernelObjectSecurity(file.Get(), kWhole, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  ASSERT_GT(needed, 0u);
  // Rounded up to whole DWORDs, which also keep the descriptor aligned: 101 bytes would take 26
  // DWORDs, or 104 bytes.
  std::vector<DWORD> whole((needed + 3) / 4);
  ASSERT_TRUE(GetKernelObjectSecurity(file.Get(), kWhole, whole.data(), needed, &needed));
  // A descriptor with the DACL alone needs no more room than the whole one, so the same size
  // serves.
  std::vector<DWORD> daclOnly((needed + 3) / 4);
  ASSERT_TRUE(GetKernelObjectSecurity(file.Get(), kDaclSecurityInformation, daclOnly.data(), needed,
                                      &needed));

  // Rows point at the descriptors and borrow the tokens, which must outlive the table. A row that
  // succeeds leaves code at zero, and it is not read.
  struct Case {
    const char* label;
    const std::vector<DWORD>* descriptor;
    HANDLE token;
    DWORD access;
    DWORD privilegeRoom;
    BOOL ok;
    DWORD code;  // when the check cannot be made
  };
  // PRIVILEGE_SET ends in an array declared with one element. The extra entries behind it give
  // AccessCheck room for more, and the size passed covers both.
  struct {
    PRIVILEGE_SET set;
    LUID_AND_ATTRIBUTES more[8];
  } privileges{};
  const Case kCases[] = {
      {.label = "the user's own file: deletion granted",
       .descriptor = &whole,
       .token = user.Get(),
       .access = kDelete,
       .privilegeRoom = sizeof privileges,
       .ok = 1},
      {.label = "the process's own token is no impersonation token",
       .descriptor = &whole,
       .token = process.Get(),
       .access = kDelete,
       .privilegeRoom = sizeof privileges,
       .ok = 0,
       .code = kErrorNoImpersonationToken},
      {.label = "no owner or group: nothing to check against",
       .descriptor = &daclOnly,
       .token = user.Get(),
       .access = kDelete,
       .privilegeRoom = sizeof privileges,
       .ok = 0,
       .code = kErrorInvalidSecurityDescr},
      {.label = "no room for the privileges",
       .descriptor = &whole,
       .token = user.Get(),
       .access = kDelete,
       .privilegeRoom = 0,
       .ok = 0,
       .code = kErrorInsufficientBuffer},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // AccessCheck may write the size it needs back through this pointer, so each row works on its
    // own copy.
    DWORD room = c.privilegeRoom;
    DWORD granted = 0;
    BOOL status = 0;
    SetLastError(0);
    // The return value says whether the check could be made, and status whether it granted the
    // access. Both granted and status start at zero, so a success must have filled them in.
    const BOOL ok = AccessCheck(c.descriptor->data(), c.token, c.access, &mapping, &privileges.set,
                                &room, &granted, &status);
    EXPECT_EQ(ok != 0, c.ok != 0);
    if (ok) {
      EXPECT_TRUE(status);
      EXPECT_EQ(granted, c.access);
    } else {
      EXPECT_EQ(GetLastError(), c.code);
    }
  }
}

}  // namespace
