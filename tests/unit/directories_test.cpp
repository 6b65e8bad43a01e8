// Pruning empty folders, the configuration-file test and deleting a tree,
// on real trees in both worlds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

using Entries = std::vector<std::string>;
using vorn_test::Sandbox;

class DirectoriesTest : public ::testing::Test {
 protected:
  // Lays out entries below the sandbox folder `relative`: an entry ending in
  // "\" is a folder, any other a file.
  std::string Lay(const std::string& relative, const Entries& entries) {
    const std::string folder = box_.Path(relative);
    box_.MakeDir(folder);
    for (const std::string& entry : entries) {
      if (entry.ends_with('\\')) {
        box_.MakeDir(folder + "\\" + entry.substr(0, entry.size() - 1));
      } else {
        box_.MakeFile(folder + "\\" + entry, "x");
      }
    }
    return folder;
  }

  // Everything left below the sandbox folder `relative`, relative to it, sorted.
  Entries Below(const std::string& relative) const {
    const std::string prefix = relative + "\\";
    Entries out;
    for (const std::string& path : box_.ListTree()) {
      if (path.starts_with(prefix)) out.push_back(path.substr(prefix.size()));
    }
    return out;
  }

  // The files of folder in the order Windows lists them.
  static Entries FilesInListingOrder(const std::string& folder) {
    const std::u16string pattern = VnBase::Utf8ToUtf16(folder + "\\*");
    platform::WIN32_FIND_DATAW data{};
    platform::UniqueFindHandle find(platform::FindFirstFileW(pattern.c_str(), &data));
    Entries names;
    if (!find.IsValid()) return names;
    do {
      if (!(data.dwFileAttributes & platform::kFileAttributeDirectory)) {
        names.push_back(VnBase::Utf16ToUtf8(data.cFileName));
      }
    } while (platform::FindNextFileW(find.Get(), &data));
    return names;
  }

  Sandbox box_;
};

TEST_F(DirectoriesTest, HasNonTomlFiles) {
  struct Case {
    const char* label;
    Entries entries;
    bool nonToml;
  };
  const Case kCases[] = {
      {.label = "configuration files and an empty folder",
       .entries = {"settings.toml", "Theme.TOML", "empty\\"},
       .nonToml = false},
      {.label = "an ordinary file in a subfolder",
       .entries = {"settings.toml", "sub\\notes.txt"},
       .nonToml = true},
      {.label = "deep configuration files only",
       .entries = {"a\\b\\c\\x.tOmL", "a\\y.toml", "d\\"},
       .nonToml = false},
      {.label = "no dot", .entries = {"toml"}, .nonToml = true},
      {.label = "another extension after it", .entries = {"app.toml.bak"}, .nonToml = true},
      {.label = "the bare extension", .entries = {".toml"}, .nonToml = false},
      {.label = "a folder's name is not tested", .entries = {"old.toml\\a.txt"}, .nonToml = true},
      {.label = "empty folder", .entries = {}, .nonToml = false},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string folder = Lay("case" + std::to_string(n++), c.entries);
    EXPECT_EQ(Utils::HasNonTomlFiles(folder), c.nonToml);
  }
  EXPECT_FALSE(Utils::HasNonTomlFiles(box_.Path("missing")));
}

TEST_F(DirectoriesTest, DeleteTreeRemovesEverything) {
  const std::string folder =
      Lay("install", {"settings.toml", "Theme.TOML", "empty\\", "bin\\tools\\vorn.exe",
                      "bin\\lib.dll", "doc\\readme.txt"});
  box_.MakeFile(folder + "\\readonly.txt", "x", platform::kFileAttributeReadonly);
  box_.MakeFile(folder + "\\bin\\hidden.dat", "x",
                platform::kFileAttributeHidden | platform::kFileAttributeSystem |
                    platform::kFileAttributeReadonly);

  const auto deleted = DeleteTree(folder);

  EXPECT_TRUE(deleted.has_value()) << (deleted ? 0u : deleted.error());
  EXPECT_FALSE(box_.Exists(folder));
  EXPECT_EQ(Below("install"), Entries{});
}

TEST_F(DirectoriesTest, DeleteTreeStopsAtAFileInUse) {
  const std::string folder =
      Lay("install", {"sub\\inner.txt", "a.txt", "busy.txt", "m.txt", "z.txt"});
  const auto hold =
      box_.HoldOpen(folder + "\\busy.txt", platform::kFileShareRead | platform::kFileShareWrite);
  ASSERT_NE(hold, nullptr);
  const Entries order = FilesInListingOrder(folder);

  const auto deleted = DeleteTree(folder);

  ASSERT_FALSE(deleted.has_value());
  EXPECT_EQ(deleted.error(), platform::kErrorSharingViolation);
  // Subfolders come first, so sub went; the files listed before busy.txt
  // went too, the rest stay with their folder.
  EXPECT_FALSE(box_.Exists(folder + "\\sub"));
  bool reached = false;
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    reached = reached || name == "busy.txt";
    EXPECT_EQ(box_.FileExists(folder + "\\" + name), reached);
  }
  EXPECT_TRUE(box_.DirExists(folder));
}

TEST_F(DirectoriesTest, DeleteTreeRefusesShortPaths) {
  box_.MakeFile(box_.Path("keep.txt"), "x");
  struct Case {
    const char* label;
    const char* path;
  };
  const Case kCases[] = {
      {.label = "a drive alone", .path = "C:"},
      {.label = "one letter", .path = "C"},
      {.label = "empty", .path = ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto deleted = DeleteTree(c.path);
    EXPECT_FALSE(deleted.has_value());
    if (deleted.has_value()) continue;
    EXPECT_EQ(deleted.error(), platform::kErrorInvalidParameter);
  }
  EXPECT_TRUE(box_.FileExists(box_.Path("keep.txt")));
}

TEST_F(DirectoriesTest, DeleteTreeOfAMissingFolderSucceeds) {
  EXPECT_TRUE(DeleteTree(box_.Path("missing")).has_value());
  EXPECT_TRUE(DeleteTree(box_.Path("missing\\deeper")).has_value());
}

TEST_F(DirectoriesTest, RemoveEmptyDirectories) {
  struct Case {
    const char* label;
    Entries entries;
    bool removeFolder;
    bool folderStays;
    Entries left;
  };
  const Case kCases[] = {
      {.label = "an empty chain goes, the folder stays",
       .entries = {"a\\b\\c\\"},
       .removeFolder = false,
       .folderStays = true,
       .left = {}},
      {.label = "a file keeps its folders",
       .entries = {"a\\b\\file.dat"},
       .removeFolder = false,
       .folderStays = true,
       .left = {"a", "a\\b", "a\\b\\file.dat"}},
      {.label = "only the empty branches go",
       .entries = {"a\\b\\c\\", "x\\y\\file.dat", "x\\z\\", "empty\\", "top.toml"},
       .removeFolder = false,
       .folderStays = true,
       .left = {"top.toml", "x", "x\\y", "x\\y\\file.dat"}},
      {.label = "the folder itself when asked and empty by then",
       .entries = {"a\\b\\", "c\\"},
       .removeFolder = true,
       .folderStays = false,
       .left = {}},
      {.label = "the folder itself stays when it holds a file",
       .entries = {"a\\", "file.dat"},
       .removeFolder = true,
       .folderStays = true,
       .left = {"file.dat"}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string relative = "case" + std::to_string(n++);
    const std::string folder = Lay(relative, c.entries);
    Utils::RemoveEmptyDirectories(folder, c.removeFolder);
    EXPECT_EQ(box_.DirExists(folder), c.folderStays);
    EXPECT_EQ(Below(relative), c.left);
  }
}

// Only a link is one: a missing path is not (the uninstaller would then spare
// a folder it never looked at from pruning).
TEST_F(DirectoriesTest, IsFolderLinkOnlyOfALink) {
  const std::string target = Lay("target", {"file.txt"});
  const bool linked = box_.MakeDirLink(box_.Path("link"), target);
  struct Case {
    const char* path;
    bool link;
  };
  const Case kCases[] = {
      {.path = "link", .link = true},
      {.path = "target", .link = false},
      {.path = "target\\file.txt", .link = false},
      {.path = "missing", .link = false},
      {.path = "missing\\deeper", .link = false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    if (c.link && !linked) continue;  // this world cannot make a folder link
    EXPECT_EQ(Utils::IsFolderLink(box_.Path(c.path)), c.link);
  }
}

// A link inside the tree to a folder outside it: the operations that delete
// remove the link entry at most, and nothing of its target.
TEST_F(DirectoriesTest, LinksAreNeverEntered) {
  // The target keeps files: Wine's RemoveDirectoryW on a link to an empty
  // folder removes the folder itself (Windows removes the link only).
  const std::string target = Lay("target", {"keep.txt", "empty\\", "deep\\keep.dat"});
  const Entries targetTree = Below("target");
  const std::string pruned = Lay("pruned", {});
  const std::string deleted = Lay("deleted", {"own.txt"});
  if (!box_.MakeDirLink(pruned + "\\link", target) ||
      !box_.MakeDirLink(deleted + "\\link", target)) {
    GTEST_SKIP() << "this world cannot make a folder link";
  }

  // Reading looks through the link.
  EXPECT_TRUE(Utils::HasNonTomlFiles(pruned));

  Utils::RemoveEmptyDirectories(pruned, false);
  EXPECT_EQ(Below("target"), targetTree);

  EXPECT_TRUE(DeleteTree(deleted).has_value());
  EXPECT_EQ(Below("target"), targetTree);
  EXPECT_FALSE(box_.Exists(deleted + "\\own.txt"));

  if (vorn_test::IsFakeWorld()) {
    // Windows removes a link entry whatever its target holds (Wine refuses
    // while the target is not empty).
    EXPECT_FALSE(box_.Exists(pruned + "\\link"));
    EXPECT_FALSE(box_.Exists(deleted));
  }
}

}  // namespace
}  // namespace VnUtils
