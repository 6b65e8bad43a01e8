// What an uninstall must never reach beyond the list, where only the
// in-memory Windows can show it: a drive root as installation folder,
// folders that cannot be read, and the exact calls of the closing steps.
#include <gtest/gtest.h>

#include <vector>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

namespace fake = platform::fake;
using fake::Op;

// An uninstaller in D:\bin\ makes the drive root the installation folder:
// the listed items go, and nothing else on the drive.
TEST(RootInstallationFolder, UndoesItsLinesAndSweepsNothing) {
  struct Case {
    const char* label;
    const char* installDir;
  };
  // All four spellings mean the root of C: here. "C:" lacks the separator and "C:\bin\.." reaches
  // the root only once its dots are resolved, so a plain comparison with "C:\" would miss them.
  const Case kCases[] = {
      {.label = "drive root", .installDir = "C:\\"},
      {.label = "drive root without its separator", .installDir = "C:"},
      {.label = "a folder and its way back", .installDir = "C:\\bin\\.."},
      {.label = "the drive's device form", .installDir = "\\\\?\\C:\\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.MakeFile("C:\\vorn.exe", "listed");
    box.MakeFile("C:\\install.lst", "vorn.exe\n");
    // An empty folder, an unlisted file and a link to its folder are what a sweep for leftovers
    // could take by mistake.
    box.MakeDir("C:\\Users\\user\\Empty");
    box.MakeFile("C:\\Data\\settings.toml", "user");
    ASSERT_TRUE(fake::AddDirectoryLink(u"C:\\Profile", u"C:\\Data"));
    fake::ClearCalls();

    EXPECT_TRUE(Utils::Uninstall(c.installDir));

    EXPECT_FALSE(box.Exists("C:\\vorn.exe"));
    EXPECT_FALSE(box.Exists("C:\\install.lst"));
    EXPECT_TRUE(box.DirExists("C:\\Users\\user\\Empty"));
    EXPECT_TRUE(box.DirExists("C:\\Profile"));
    EXPECT_EQ(box.ReadFile("C:\\Data\\settings.toml"), "user");
    EXPECT_EQ(fake::CallsOf(Op::FindFirstFileExW).size(), 0u);  // no walk at all
    EXPECT_EQ(fake::CallsOf(Op::RemoveDirectoryW).size(), 0u);
  }
}

TEST(RootInstallationFolder, DeleteTreeRefusesEveryRootForm) {
  vorn_test::Sandbox box;
  box.MakeFile("C:\\Data\\a.txt", "user");
  // Doubled or forward separators, dots with a trailing blank, network shares and device prefixes
  // spell a root in other ways, and each has to be recognised before anything is deleted.
  for (const char* root : {"C:\\", "C:\\\\", "C:\\Data\\..", "C:\\Data\\.. ", "C:/",
                           "\\\\server\\share\\", "\\\\?\\C:\\", "\\\\?\\UNC\\server\\share",
                           "\\\\.\\UNC\\server\\share\\", "\\\\?\\C:\\Data\\.."}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(DeleteTree(root), std::unexpected(platform::kErrorInvalidParameter));
  }
  EXPECT_EQ(box.ReadFile("C:\\Data\\a.txt"), "user");
}

// The configuration-file rule must not take a folder it could not read for
// an empty one: the user's data may be there.
TEST(ConfigurationFileTest, FolderThatCannotBeListedKeepsTheInstallation) {
  struct Case {
    const char* label;
    Op failing;
    // Counts calls of the failing operation from 1: a walk of this tree lists the top folder's
    // files first, then its subfolders, then the data folder.
    std::size_t nth;
    platform::DWORD code;
    bool keeps;
  };
  const Case kCases[] = {
      {.label = "files of the top folder refused",
       .failing = Op::FindFirstFileExW,
       .nth = 1,
       .code = platform::kErrorAccessDenied,
       .keeps = true},
      {.label = "subfolders of the top folder refused",
       .failing = Op::FindFirstFileExW,
       .nth = 2,
       .code = platform::kErrorAccessDenied,
       .keeps = true},
      {.label = "a subfolder refused",
       .failing = Op::FindFirstFileExW,
       .nth = 3,
       .code = platform::kErrorAccessDenied,
       .keeps = true},
      {.label = "a listing ended early",
       .failing = Op::FindNextFileW,
       .nth = 1,
       .code = platform::kErrorNotEnoughMemory,
       .keeps = true},
      {.label = "a subfolder gone meanwhile",
       .failing = Op::FindFirstFileExW,
       .nth = 3,
       .code = platform::kErrorPathNotFound,
       .keeps = false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    const std::string dir = box.Path("App");
    // Both files are .toml, so without a fault the answer would be false; a true below can come
    // only from the listing that failed. A path that is not found is the exception, since a folder
    // that has vanished holds nothing to keep.
    box.MakeFile(dir + "\\settings.toml", "a = 1");
    box.MakeFile(dir + "\\data\\theme.toml", "b = 2");
    fake::ScopedFault fault(c.failing, c.nth, c.code);
    EXPECT_EQ(Utils::HasNonTomlFiles(dir), c.keeps);
    // An early way out after a failed listing must still close its search handles.
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

TEST(ConfigurationFileTest, LinkKeepsTheInstallationWithoutBeingEntered) {
  vorn_test::Sandbox box;
  const std::string dir = box.Path("App");
  box.MakeFile(dir + "\\settings.toml", "a = 1");
  // The link's target holds only a .toml file, so following the link would find nothing to keep;
  // the true below has to come from the link itself.
  box.MakeFile("C:\\Big\\only.toml", "c = 3");
  ASSERT_TRUE(fake::AddDirectoryLink(VnBase::Utf8ToUtf16(dir + "\\big"), u"C:\\Big"));
  fake::ClearCalls();
  EXPECT_TRUE(Utils::HasNonTomlFiles(dir));
  for (const auto& call : fake::CallsOf(Op::FindFirstFileExW)) {
    EXPECT_EQ(call.detail.find("\\big\\"), std::string::npos) << call.detail;
  }
}

TEST(DeleteTreeCalls, ClearsAttributesToArchiveAloneBeforeDeleting) {
  vorn_test::Sandbox box;
  const std::string dir = box.Path("Tree");
  const std::string file = dir + "\\hidden.dat";
  box.MakeFile(file, "x",
               platform::kFileAttributeReadonly | platform::kFileAttributeHidden |
                   platform::kFileAttributeSystem);
  // The refused deletion leaves the file in place, so the attributes set just before it can still
  // be read: read-only, hidden and system are all gone, not merely read-only.
  fake::ScopedFault refused(Op::DeleteFileW, 1, platform::kErrorSharingViolation);
  EXPECT_EQ(DeleteTree(dir), std::unexpected(platform::kErrorSharingViolation));
  EXPECT_EQ(box.Attributes(file), platform::kFileAttributeArchive);
}

class PassCalls : public ::testing::Test {
 protected:
  vorn_test::Sandbox box_;
  // Must stay declared after box_, which has to exist when this initialiser calls Path.
  std::string dir_ = box_.Path("App");
};

TEST_F(PassCalls, KeyAlreadyGoneCountsAsDone) {
  box_.MakeFile(dir_ + "\\install.lst", "HKCU:" + box_.Key("Gone") + "\n");
  fake::ClearCalls();
  EXPECT_TRUE(Utils::UninstallPass(dir_, false, false));
  // One call shows that the deletion was tried and its not-found answer taken as success, without
  // a second attempt.
  EXPECT_EQ(fake::CallsOf(Op::RegDeleteKeyW).size(), 1u);
  EXPECT_FALSE(box_.Exists(dir_ + "\\install.lst"));
}

// The flag is an OR over the walk: a later line that changes nothing must
// not clear what an earlier one changed.
TEST_F(PassCalls, LineThatChangesNothingAfterOneThatDidStillBroadcasts) {
  box_.SetString(platform::kHkeyCurrentUser, "Environment", "Path", "C:\\Vorn;C:\\Tools");
  // Only C:\Vorn is in the user's Path; C:\Elsewhere is not, and bin\gone.exe does not exist.
  // Taken from the last line up, the change comes first and two lines without effect follow it.
  box_.MakeFile(dir_ + "\\install.lst",
                "USERPATH:C:\\Elsewhere\nbin\\gone.exe\nUSERPATH:C:\\Vorn\n");
  EXPECT_TRUE(Utils::UninstallPass(dir_, false, false));
  EXPECT_EQ(fake::Broadcasts().size(), 1u);
}

}  // namespace
}  // namespace VnUtils

namespace VnUtils {
namespace {

// Every path goes to Windows in the extended form, at any depth; an ordinary
// installation makes the same calls as a deep one.
TEST(PathForms, EveryPathInTheExtendedForm) {
  struct Case {
    const char* label;
    // The least length of the path in characters, not a number of folders.
    std::size_t depth;
  };
  const Case kCases[] = {
      {.label = "shallow installation", .depth = 0},
      {.label = "deep installation", .depth = 300},
  };
  std::vector<std::vector<Op>> sequences;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    // Each step adds seven characters until the path has at least 300, beyond the 260 of MAX_PATH;
    // depth 0 adds none.
    std::string dir = box.Path("App");
    while (dir.size() < c.depth) dir += "\\deeper";
    box.MakeFile(dir + "\\bin\\vorn.exe", "x");
    box.MakeFile(dir + "\\lib\\a.dll", "x");
    box.MakeFile(dir + "\\settings.toml", "x");
    box.MakeFile(dir + "\\install.lst", "bin\\\nbin\\vorn.exe\nlib\\\nlib\\a.dll\n");
    fake::ClearCalls();
    ASSERT_TRUE(Utils::Uninstall(dir));
    // settings.toml is not listed, so the folder can go only because a leftover configuration file
    // goes with it.
    EXPECT_FALSE(box.Exists(dir));
    std::vector<Op> pathCalls;
    for (const auto& call : fake::Calls()) {
      if (call.op != Op::DeleteFileW && call.op != Op::RemoveDirectoryW &&
          call.op != Op::FindFirstFileExW && call.op != Op::CreateFileW &&
          call.op != Op::SetFileAttributesW) {
        continue;
      }
      pathCalls.push_back(call.op);
      EXPECT_TRUE(call.detail.starts_with("\\\\?\\")) << call.detail;
    }
    // Guards against a log so short that the prefix check above proved nothing.
    EXPECT_GT(pathCalls.size(), 10u);
    sequences.push_back(std::move(pathCalls));
  }
  // Operations alone are compared, since the paths differ between the two installations.
  EXPECT_EQ(sequences[0], sequences[1]);
}

}  // namespace
}  // namespace VnUtils
