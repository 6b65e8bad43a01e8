// The unelevated user's right to delete, as the view reads it from
// security descriptors. Wine gives files a security made from their Unix
// mode whatever they were created with, so the checks are shown on
// descriptors made here.
#include <windows.h>

#include <sddl.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/fake_windows.h"
#include "platform/view/machine.h"
#include "platform/windows.h"
#include "tests/view/machine_fixture.h"

namespace vorn_test {
namespace {

using RightsView = MachineView;

TEST_F(RightsView, SecurityIsCheckedForTheUnelevatedUser) {
  struct Case {
    const char* label;
    const wchar_t* sddl;
    DWORD access;
    std::optional<bool> granted;
  };
  // Owned by SYSTEM, as what an installer lays out is (Wine lets an owner
  // delete too); 0x1E01FF is FILE_ALL_ACCESS less DELETE, 0x1F01BF less
  // FILE_DELETE_CHILD.
  const Case kCases[] = {
      {.label = "everyone may do everything",
       .sddl = L"O:SYG:SYD:P(A;;FA;;;WD)",
       .access = DELETE,
       .granted = true},
      {.label = "all but deletion",
       .sddl = L"O:SYG:SYD:P(A;;0x1E01FF;;;WD)",
       .access = DELETE,
       .granted = false},
      {.label = "a folder that lets its items be deleted",
       .sddl = L"O:SYG:SYD:P(A;;FA;;;WD)",
       .access = FILE_DELETE_CHILD,
       .granted = true},
      {.label = "a folder that does not",
       .sddl = L"O:SYG:SYD:P(A;;0x1F01BF;;;WD)",
       .access = FILE_DELETE_CHILD,
       .granted = false},
      {.label = "deletion denied before it is allowed",
       .sddl = L"O:SYG:SYD:P(D;;SD;;;WD)(A;;FA;;;WD)",
       .access = DELETE,
       .granted = false},
      {.label = "an empty list grants nothing",
       .sddl = L"O:SYG:SYD:P",
       .access = DELETE,
       .granted = false},
      {.label = "no owner: cannot be checked",
       .sddl = L"D:P(A;;FA;;;WD)",
       .access = DELETE,
       .granted = std::nullopt},
  };
  platform::fake::ScopedView view;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    EXPECT_EQ(platform::view::SecurityGrants(descriptor, c.access), c.granted);
    ::LocalFree(descriptor);
  }
}

TEST_F(RightsView, NothingIsCheckedOutsideAView) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"O:SYG:SYD:P(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  EXPECT_EQ(platform::view::SecurityGrants(descriptor, DELETE), std::nullopt);
  ::LocalFree(descriptor);
}

TEST_F(RightsView, TheUsersOwnFilesAreKnownToBeDeletable) {
  MakeFile(L"own\\file.txt", "o");

  platform::fake::ScopedView view;
  ASSERT_NE(platform::GetFileAttributesW(At(L"own\\file.txt").c_str()),
            platform::kInvalidFileAttributes);
  const platform::fake::Node* node = platform::fake::Find(At(L"own\\file.txt"));
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->deleteDenied);
  EXPECT_FALSE(node->rightsUnknown);
}

}  // namespace
}  // namespace vorn_test
