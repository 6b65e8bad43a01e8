#include "uninstall/paths.h"

#include <gtest/gtest.h>

#include <optional>

namespace VnUninstall {
namespace {

TEST(FolderPart, Table) {
  struct Case {
    const char* path;
    std::optional<std::string_view> folder;  // nullopt: no folder part
  };
  const Case kCases[] = {
      {.path = "C:\\Tools\\App\\bin\\uninstall.exe", .folder = "C:\\Tools\\App\\bin"},
      {.path = "C:\\Tools\\App\\bin", .folder = "C:\\Tools\\App"},
      {.path = "C:\\bin", .folder = "C:\\"},
      {.path = "C:\\x.exe", .folder = "C:\\"},
      {.path = "C:\\", .folder = std::nullopt},
      {.path = "C:", .folder = std::nullopt},
      {.path = "C:x.exe", .folder = "C:"},
      {.path = "C:/Tools/App", .folder = "C:/Tools"},
      {.path = "C:\\Tools\\", .folder = "C:\\Tools"},
      {.path = "bin\\x.exe", .folder = "bin"},
      {.path = "x.exe", .folder = ""},
      {.path = "", .folder = std::nullopt},
      {.path = "\\bin", .folder = "\\"},
      {.path = "\\", .folder = std::nullopt},
      {.path = "\\\\server\\share\\App\\uninstall.exe", .folder = "\\\\server\\share\\App"},
      {.path = "\\\\server\\share\\App", .folder = "\\\\server\\share"},
      {.path = "\\\\server\\share\\", .folder = "\\\\server\\share"},
      {.path = "\\\\server\\share", .folder = std::nullopt},
      {.path = "\\\\server", .folder = std::nullopt},
  };
  for (const Case& c : kCases) {
    auto folder = FolderPart(c.path);
    if (c.folder) {
      ASSERT_TRUE(folder.has_value()) << c.path;
      EXPECT_EQ(*folder, *c.folder) << c.path;
    } else {
      EXPECT_FALSE(folder.has_value()) << c.path << " gave " << *folder;
    }
  }
}

TEST(FileName, Table) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case kCases[] = {
      {.path = "C:\\Tools\\App\\bin\\uninstall.exe", .name = "uninstall.exe"},
      {.path = "C:/a/b.exe", .name = "b.exe"},
      {.path = "C:b.exe", .name = "b.exe"},
      {.path = "b.exe", .name = "b.exe"},
      {.path = "C:\\Tools\\", .name = ""},
      {.path = "C:", .name = ""},
      {.path = "", .name = ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(FileName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace VnUninstall
