/*
 * Pins down the command line that deletes a program's own file and then its folder. Each row gives
 * MakeRemovalCommand a file path and its folder, and compares the parameters and working directory
 * that come back. Full quoted paths are expected unless they hold a percent or exclamation mark;
 * then the names are given relative to the folder's parent, which becomes the working directory.
 * Where the relative names would still hold a percent sign, no command is expected.
 */
#include "uninstall/self_removal.h"

#include <gtest/gtest.h>

namespace VnUninstall {
namespace {

TEST(MakeRemovalCommand, Table) {
  struct Case {
    const char* label;
    const char* ownPath;
    const char* ownFolder;
    std::optional<std::string> parameters;  // nullopt: no command at all
    // Set only when the parameters use relative names, which mean nothing unless the command runs
    // in this folder.
    std::optional<std::string> workDir;
  };
  // In the expected text the ping comes first as a wait of some seconds, and del stands before
  // rmdir because rmdir without /S removes only an empty folder.
  const Case kCases[] = {
      {.label = "plain path: the command as it stands",
       .ownPath = "C:\\Temp Files\\Vorn3F2A\\uninstall.exe",
       .ownFolder = "C:\\Temp Files\\Vorn3F2A",
       .parameters =
           "/D /C ping.exe -n 5 127.0.0.1 & del \"C:\\Temp Files\\Vorn3F2A\\uninstall.exe\""
           " & rmdir \"C:\\Temp Files\\Vorn3F2A\"",
       .workDir = std::nullopt},
      {.label = "ampersand and caret are literal inside quotes",
       .ownPath = "C:\\a&b^c\\Vorn1\\u.exe",
       .ownFolder = "C:\\a&b^c\\Vorn1",
       .parameters = "/D /C ping.exe -n 5 127.0.0.1 & del \"C:\\a&b^c\\Vorn1\\u.exe\""
                     " & rmdir \"C:\\a&b^c\\Vorn1\"",
       .workDir = std::nullopt},
      {.label = "percent in the temp path: named relative to it",
       .ownPath = "C:\\Users\\a%USERNAME%b\\Temp\\Vorn1A\\VornUninstall.exe",
       .ownFolder = "C:\\Users\\a%USERNAME%b\\Temp\\Vorn1A",
       .parameters = "/D /C ping.exe -n 5 127.0.0.1 & del \"Vorn1A\\VornUninstall.exe\""
                     " & rmdir \"Vorn1A\"",
       .workDir = "C:\\Users\\a%USERNAME%b\\Temp"},
      {.label = "exclamation mark in the temp path",
       .ownPath = "C:\\Temp!x!\\Vorn2\\u.exe",
       .ownFolder = "C:\\Temp!x!\\Vorn2",
       .parameters = "/D /C ping.exe -n 5 127.0.0.1 & del \"Vorn2\\u.exe\" & rmdir \"Vorn2\"",
       .workDir = "C:\\Temp!x!"},
      {.label = "percent in the file name itself: nothing run",
       .ownPath = "C:\\Temp%x%\\Vorn2\\u%PATH%.exe",
       .ownFolder = "C:\\Temp%x%\\Vorn2",
       .parameters = std::nullopt,
       .workDir = std::nullopt},
      {.label = "percent in a folder directly below the root",
       .ownPath = "C:\\V%x%\\u.exe",
       .ownFolder = "C:\\V%x%",
       .parameters = std::nullopt,
       .workDir = std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto command = MakeRemovalCommand(c.ownPath, c.ownFolder);
    EXPECT_EQ(command.has_value(), c.parameters.has_value());
    // Both optionals are dereferenced below. A row where just one is empty has already failed in
    // the check above.
    if (!command || !c.parameters) continue;
    EXPECT_EQ(command->parameters, *c.parameters);
    EXPECT_EQ(command->workDir, c.workDir);
  }
}

}  // namespace
}  // namespace VnUninstall
