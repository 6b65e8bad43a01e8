// What the uninstall oracle (tests/fuzz/uninstall_fuzz) found and nobody has
// mended yet, each reduced to the smallest world that shows it. Disabled so
// that the suite stays green; run them with --gtest_also_run_disabled_tests.
// Remove the prefix in the change that mends the fault.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "uninstall/program.h"

namespace VnUninstall {
namespace {

namespace fake = platform::fake;

constexpr const char* kCompleted = "Vorn Development Tools have been uninstalled.";
constexpr std::string_view kStaged = "C:\\Users\\user\\AppData\\Local\\Temp\\Vorn1A";

// An installation folder given in the extended form "\\?\C:\sandbox\App":
// the lines are put after it as they are written and handed to Windows that
// way, where nothing normalises them. A name's trailing dot is then taken
// literally (Windows finds no such file, so the line counts as done while
// the file stays), and a "/" makes the name invalid (code 123 on every
// attempt, then a failure box naming a path that is nowhere). The README:
// relative lines and "\x" lines name what Windows names for their short form.
TEST(OracleFindings, DISABLED_ExtendedFormFolderTakesLinesUnnormalised) {
  struct Case {
    const char* label;
    const char* line;
  };
  const Case kCases[] = {
      {.label = "a trailing dot", .line = "app.exe."},
      {.label = "a slash in a rooted line", .line = "\\sandbox\\App/app.exe"},
      {.label = "a trailing blank", .line = "app.exe "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    const std::string app = box.Path("App");
    box.MakeFile(std::string(kStaged) + "\\VornUninstall.exe");
    box.MakeFile(std::string(kStaged) + "\\VornInstallElevated.exe");
    box.MakeFile(app + "\\app.exe", "installed");
    box.MakeFile(app + "\\mine.txt", "the user's");  // keeps the folder
    box.MakeFile(app + "\\install.lst", std::string(c.line) + "\r\n");

    const int code = RunWorker("\\\\?\\" + app, std::string(kStaged) + "\\VornUninstall.exe",
                               std::string(kStaged) + "\\VornInstallElevated.exe");
    EXPECT_EQ(code, 0);
    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    EXPECT_EQ(fake::MessageBoxes()[0].text, kCompleted);
    EXPECT_FALSE(box.Exists(app + "\\app.exe"));
    EXPECT_FALSE(box.Exists(app + "\\install.lst"));
  }
}

// ".." climbs past a share's root: under "\\server\share\Vorn" the line
// "..\..\x.dll" resolves to "\\server\x.dll" (another share, "x.dll"), and
// with two ".." more to "\x.dll", which Windows puts on the current drive. The
// README: "." and ".." as Windows takes them, never above the root, so both
// name "\\server\share\x.dll"; a drive folder already stops at its root.
TEST(OracleFindings, DISABLED_DotDotClimbsPastAShareRoot) {
  struct Case {
    const char* label;
    const char* line;
  };
  const Case kCases[] = {
      {.label = "to the server", .line = "..\\..\\x.dll"},
      {.label = "to the current drive", .line = "..\\..\\..\\..\\x.dll"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    const std::string app = "\\\\server\\share\\Vorn";
    box.MakeFile(std::string(kStaged) + "\\VornUninstall.exe");
    box.MakeFile(std::string(kStaged) + "\\VornInstallElevated.exe");
    box.MakeFile("\\\\server\\share\\x.dll", "installed");
    box.MakeFile("C:\\x.dll", "the user's");
    box.MakeFile(app + "\\mine.txt", "the user's");
    box.MakeFile(app + "\\install.lst", std::string(c.line) + "\r\n");

    RunWorker(app, std::string(kStaged) + "\\VornUninstall.exe",
              std::string(kStaged) + "\\VornInstallElevated.exe");
    EXPECT_FALSE(box.Exists("\\\\server\\share\\x.dll"));
    EXPECT_EQ(box.ReadFile("C:\\x.dll"), "the user's");
  }
}

}  // namespace
}  // namespace VnUninstall
