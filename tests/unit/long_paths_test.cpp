// Installations of any depth. Windows refuses a plain path of 260 units or
// more with "path not found", which an uninstall would take for "already
// gone"; the in-memory Windows refuses it the same way. Wine 8 takes plain
// paths of any length, so there the same tests show that the extended
// forms work end to end, not that they are needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/install_line.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

using vorn_test::Sandbox;

class LongPathsTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  // A folder below the sandbox whose path is at least `units` long.
  std::string Deep(std::size_t units) {
    std::string path = box_.Path("Deep");
    for (int i = 0; path.size() < units; ++i)
      path += "\\segment-of-a-deep-tree-" + std::to_string(i);
    return path;
  }

  Sandbox box_;
};

TEST_P(LongPathsTest, DeepInstallationIsUninstalledCompletely) {
  const std::string dir = Deep(GetParam());
  const std::vector<std::string> listed = {"bin\\",
                                           "bin\\vorn.exe",
                                           "lib\\",
                                           "lib\\pkg\\",
                                           "lib\\pkg\\module.dll",
                                           "readme.txt",
                                           "lib\\pkg\\.\\..\\pkg\\data.bin"};
  std::string list;
  for (const std::string& line : listed) {
    list += line + "\r\n";
    if (!line.ends_with('\\')) box_.MakeFile(VnBase::ResolveInstallPath(dir, line), "x");
  }
  box_.MakeFile(dir + "\\install.lst", list);
  box_.MakeFile(dir + "\\settings.toml", "kept until the end");
  box_.MakeDir(dir + "\\cache\\empty");

  ASSERT_TRUE(Utils::UninstallPass(dir, true, true));
  ASSERT_TRUE(Utils::Uninstall(dir));

  // Every item went, then the folder itself: only a configuration file and
  // an empty folder were left, and both are seen at this depth too.
  EXPECT_FALSE(box_.Exists(dir));
  EXPECT_TRUE(box_.DirExists(box_.Path("Deep")));
}

TEST_P(LongPathsTest, UserFileDeepDownKeepsTheInstallation) {
  const std::string dir = Deep(GetParam());
  box_.MakeFile(dir + "\\bin\\vorn.exe", "x");
  box_.MakeFile(dir + "\\projects\\mine\\notes.txt", "user");
  box_.MakeFile(dir + "\\install.lst", "bin\\\r\nbin\\vorn.exe\r\n");

  ASSERT_TRUE(Utils::Uninstall(dir));

  EXPECT_FALSE(box_.Exists(dir + "\\bin"));
  EXPECT_FALSE(box_.Exists(dir + "\\install.lst"));
  EXPECT_EQ(box_.ReadFile(dir + "\\projects\\mine\\notes.txt"), "user");
}

INSTANTIATE_TEST_SUITE_P(Depths, LongPathsTest, ::testing::Values(300, 600),
                         [](const auto& depth) { return std::to_string(depth.param) + "Units"; });

}  // namespace
}  // namespace VnUtils
