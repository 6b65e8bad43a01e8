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
    SCOPED_TRACE("path '" + std::string(c.path) + "'");
    auto folder = FolderPart(c.path);
    if (c.folder) {
      EXPECT_TRUE(folder.has_value());
      if (folder.has_value()) {
        EXPECT_EQ(*folder, *c.folder);
      }
    } else {
      EXPECT_FALSE(folder.has_value()) << "gave " << *folder;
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
  for (const Case& c : kCases) {
    SCOPED_TRACE("path '" + std::string(c.path) + "'");
    EXPECT_EQ(FileName(c.path), c.name);
  }
}

TEST(NameFromParentFolder, Table) {
  struct Case {
    const char* path;
    const char* name;  // nullptr: failure
  };
  const Case kCases[] = {
      {.path = "C:\\Temp %X%\\Vorn1A\\c.exe", .name = "Vorn1A\\c.exe"},
      {.path = "C:\\Vorn1A\\c.exe", .name = "Vorn1A\\c.exe"},
      {.path = "\\\\server\\share\\Vorn1A\\c.exe", .name = "Vorn1A\\c.exe"},
      {.path = "C:/t/Vorn1A/c.exe", .name = "Vorn1A/c.exe"},
      {.path = "C:\\c.exe", .name = nullptr},
      {.path = "C:\\Vorn1A\\", .name = nullptr},
      {.path = "c.exe", .name = nullptr},
      {.path = "", .name = nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("path '" + std::string(c.path) + "'");
    auto name = NameFromParentFolder(c.path);
    if (c.name != nullptr) {
      EXPECT_TRUE(name.has_value());
      if (name.has_value()) {
        EXPECT_EQ(*name, c.name);
      }
    } else {
      EXPECT_FALSE(name.has_value()) << "gave " << *name;
    }
  }
}

}  // namespace
}  // namespace VnUninstall
