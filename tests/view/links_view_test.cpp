// Folder links of this machine seen through a view: followed to their
// targets, never listed into, removed as entries. Wine shows a Unix symbolic
// link as a folder with the reparse-point attribute, and one whose target is
// gone not at all, so a dangling link is not arranged here.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_windows.h"
#include "platform/windows.h"
#include "tests/view/machine_fixture.h"
#include "tests/wine/wine_support.h"

namespace vorn_test {
namespace {

class LinksView : public MachineView {
 protected:
  void TearDown() override {
    // Wine removes such a link neither while its target holds files nor once
    // the target is gone: unlinked from the Unix side.
    for (const std::string& link : links_) RunUnix(L"/bin/rm -f \"" + Wide(link) + L"\"");
    MachineView::TearDown();
  }

  // The folder link at relative, to target (relative too).
  void MakeLink(const std::wstring& relative, const std::wstring& target) {
    const auto unixScratch = UnixPath(scratch_);
    ASSERT_TRUE(unixScratch.has_value());
    std::string link = *unixScratch + "/" + Narrow(relative);
    std::string to = *unixScratch + "/" + Narrow(target);
    for (std::string* path : {&link, &to}) std::replace(path->begin(), path->end(), '\\', '/');
    ASSERT_TRUE(RunUnix(L"/bin/ln -s \"" + Wide(to) + L"\" \"" + Wide(link) + L"\""));
    links_.push_back(link);
    // Wine starts the program without a handle to wait on.
    for (int i = 0; i < 100; ++i) {
      if (::GetFileAttributesW(Real(relative).c_str()) != INVALID_FILE_ATTRIBUTES) return;
      ::Sleep(20);
    }
    FAIL() << "no link at " << Narrow(relative);
  }

 private:
  std::vector<std::string> links_;
};

bool InView(const std::u16string& path) {
  return platform::GetFileAttributesW(path.c_str()) != platform::kInvalidFileAttributes;
}

TEST_F(LinksView, ALinkLeadsToItsTargetAndGoesAsAnEntry) {
  MakeFile(L"target\\inside.txt", "t");
  MakeFolder(L"app");
  MakeLink(L"app\\link", L"target");

  platform::fake::ScopedView view;
  const platform::DWORD attributes = platform::GetFileAttributesW(At(L"app\\link").c_str());
  EXPECT_EQ(attributes & (platform::kFileAttributeDirectory | platform::kFileAttributeReparsePoint),
            platform::kFileAttributeDirectory | platform::kFileAttributeReparsePoint);
  EXPECT_TRUE(InView(At(L"app\\link\\inside.txt")));
  // Deleted through the link: gone from the target too, as one item.
  ASSERT_TRUE(platform::DeleteFileW(At(L"app\\link\\inside.txt").c_str()));
  EXPECT_FALSE(InView(At(L"target\\inside.txt")));
  EXPECT_TRUE(platform::RemoveDirectoryW(At(L"app\\link").c_str()));
  EXPECT_FALSE(InView(At(L"app\\link")));
  EXPECT_TRUE(InView(At(L"target")));
  EXPECT_TRUE(platform::RemoveDirectoryW(At(L"app").c_str()));
  EXPECT_NE(::GetFileAttributesW(Real(L"target\\inside.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(::GetFileAttributesW(Real(L"app\\link").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace vorn_test
