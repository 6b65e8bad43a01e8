// A folder link inside the installation folder that leads outside it: no
// step of an uninstall removes anything of its target, and a file outside
// the folder goes only when install.lst names it. Both worlds (Wine makes
// its links as Unix symbolic links).
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

using vorn_test::Sandbox;

class LinkSafetyTest : public ::testing::Test {
 protected:
  // Every file below folder (links not entered) with its content.
  std::map<std::string, std::string> Contents(const std::string& relative) const {
    std::map<std::string, std::string> out;
    const std::string prefix = relative + "\\";
    for (const std::string& path : box_.ListTree()) {
      if (!path.starts_with(prefix) || path.ends_with('\\')) continue;
      out[path] = box_.ReadFile(box_.Path(path)).value_or("(unreadable)");
    }
    return out;
  }

  static std::size_t Bytes(const std::map<std::string, std::string>& files) {
    std::size_t total = 0;
    for (const auto& [path, content] : files) total += content.size();
    return total;
  }

  Sandbox box_;
};

TEST_F(LinkSafetyTest, NothingOfALinkTargetGoesAndOutsideFilesOnlyWhenNamed) {
  struct Case {
    const char* label;
    std::vector<std::string> targetFiles;
    bool userFileInFolder;  // keeps the installation folder
  };
  const Case kCases[] = {
      // The pass, then the pruning of empty folders, which stops at links.
      {.label = "user data in the target",
       .targetFiles = {"keep.txt", "deep\\keep.dat"},
       .userFileInFolder = true},
      // Configuration files alone: the whole folder is deleted, links as
      // entries only.
      {.label = "configuration only",
       .targetFiles = {"cfg.toml", "deep\\more.toml"},
       .userFileInFolder = false},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string base = "case" + std::to_string(n++);
    const std::string target = box_.Path(base + "\\Target");
    for (const std::string& file : c.targetFiles) {
      box_.MakeFile(target + "\\" + file, "data of " + file + " that is not ours");
    }
    box_.MakeDir(target + "\\empty");
    const std::string outside = box_.Path(base + "\\Outside");
    box_.MakeFile(outside + "\\named.txt", "listed by absolute path");
    box_.MakeFile(outside + "\\other.txt", "a neighbour");

    const std::string app = box_.Path(base + "\\App");
    box_.MakeFile(app + "\\a.txt", "installed");
    box_.MakeFile(app + "\\sub\\b.txt", "installed");
    box_.MakeFile(app + "\\settings.toml", "x = 1");
    if (c.userFileInFolder) box_.MakeFile(app + "\\notes.txt", "the user's");
    // data\ was installed as a folder and later replaced by a link; the
    // others were made by the user.
    if (!box_.MakeDirLink(app + "\\data", target) || !box_.MakeDirLink(app + "\\mylink", target) ||
        !box_.MakeDirLink(app + "\\sub\\inner", target)) {
      GTEST_SKIP() << "this world cannot make a folder link";
    }
    box_.MakeFile(app + "\\install.lst",
                  "data\\\r\na.txt\r\nsub\\\r\nsub\\b.txt\r\n" + outside + "\\named.txt\r\n");
    const auto targetBefore = Contents(base + "\\Target");

    EXPECT_TRUE(Utils::Uninstall(app).has_value());

    const auto targetAfter = Contents(base + "\\Target");
    EXPECT_EQ(targetAfter, targetBefore);
    EXPECT_TRUE(box_.DirExists(target + "\\empty"));
    std::cout << c.label << ": link target bytes removed: "
              << Bytes(targetBefore) - std::min(Bytes(targetBefore), Bytes(targetAfter)) << "\n";
    EXPECT_FALSE(box_.Exists(outside + "\\named.txt"));
    EXPECT_EQ(box_.ReadFile(outside + "\\other.txt"), "a neighbour");
    EXPECT_FALSE(box_.Exists(app + "\\a.txt"));
    EXPECT_FALSE(box_.Exists(app + "\\sub\\b.txt"));
    EXPECT_FALSE(box_.Exists(app + "\\install.lst"));
    EXPECT_EQ(box_.Exists(app + "\\notes.txt"), c.userFileInFolder);
  }
}

}  // namespace
}  // namespace VnUtils
