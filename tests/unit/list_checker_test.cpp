// vorn-list-check's findings: one case per kind of mistake, the lookalikes
// that are none, the order of findings, the comparison with an installed
// tree, and the two report formats.
#include "checker/list_checker.h"
#include "base/path_rules.h"

#include <gtest/gtest.h>

#include "tests/sandbox/sandbox.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/path_key.h"
#include "checker/report.h"
#include "tests/json_reader.h"

namespace VnCheck {
namespace {

using Seen = std::vector<std::pair<std::size_t, std::string>>;

struct Collect : FindingSink {
  void Add(const Finding& finding) override { all.push_back(finding); }
  [[nodiscard]] Seen Codes() const {
    Seen out;
    for (const Finding& f : all) out.emplace_back(f.line, std::string(f.code));
    return out;
  }
  std::vector<Finding> all;
};

// The two programs every list must name, so a case shows only its own findings.
const std::string kPrograms = "bin\\VornUninstall.exe\r\nbin\\VornInstallElevated.exe\r\n";

Seen Check(std::string_view bytes, CheckOptions options = {}) {
  Collect sink;
  CheckList(bytes, options, sink);
  return sink.Codes();
}

TEST(ListCheckerTest, EachKindOfMistake) {
  struct Case {
    const char* label;
    std::string list;  // the programs' lines are added after it
    Seen findings;
    std::string installDir = std::string(kDefaultInstallDir);
  };
  const Case kCases[] = {
      {.label = "a clean list",
       .list = "bin\\\r\nbin\\vorn.exe\r\nHKCU:Software\\Vorn\\Tools\r\nUSERPATH:C:\\Vorn\\bin\r\n"
               "USERENV:VORN_HOME\r\n\r\n",
       .findings = {}},
      {.label = "NUL", .list = std::string("lib\\a\0b.dll\r\n", 13), .findings = {{1, "nul"}}},
      {.label = "tab", .list = "lib\\a\tb.dll\r\n", .findings = {{1, "control-character"}}},
      {.label = "not UTF-8",
       .list = "ok\r\nlib\\caf\xE9.dll\r\n",
       .findings = {{2, "invalid-utf8"}}},
      {.label = "big-endian mark",
       .list = "\xFE\xFF"
               "a\r\n",
       .findings = {{1, "big-endian-mark"}}},
      {.label = "prefix in lower case",
       .list = "hkcu:Software\\Vorn\\Tools\r\n",
       .findings = {{1, "not-a-prefix"}}},
      {.label = "prefix in mixed case",
       .list = "Path:C:\\Vorn\r\nenv:VORN_HOME\r\n",
       .findings = {{1, "not-a-prefix"}, {2, "not-a-prefix"}}},
      {.label = "a root's full name",
       .list = "HKEY_CURRENT_USER\\Software\\Vorn\r\n",
       .findings = {{1, "not-a-prefix"}}},
      {.label = "prefix without its colon",
       .list = "HKCU\\Software\\Vorn\r\nPATH C:\\Vorn\r\nUSERENV=VORN_HOME\r\nENV\r\n",
       .findings =
           {{1, "not-a-prefix"}, {2, "not-a-prefix"}, {3, "not-a-prefix"}, {4, "not-a-prefix"}}},
      {.label = "blank before a prefix",
       .list = " HKCU:Software\\Vorn\r\n",
       .findings = {{1, "not-a-prefix"}}},
      {.label = "unknown prefix",
       .list = "HKU:Software\\Vorn\r\n",
       .findings = {{1, "not-a-prefix"}}},
      {.label = "user prefix misspelt or doubled",
       .list = "__User/bin\\x\r\n__user\\bin\\y\r\n__user/__user/bin\\z\r\n",
       .findings =
           {{1, "not-a-prefix"}, {2, "not-a-prefix"}, {3, "not-a-prefix"}, {3, "user-entry"}}},
      {.label = "lookalikes that are folders",
       .list = "env\\bin\\x.exe\r\nPath\\to\\y.dll\r\n",
       .findings = {}},
      {.label = "several Path entries in one",
       .list = "USERPATH:C:\\Vorn\\bin;C:\\Vorn\\lib\r\n",
       .findings = {{1, "separator-in-path-entry"}}},
      {.label = "empty values",
       .list = "PATH:\r\nUSERPATH:\r\nENV:\r\nUSERENV:\r\nHKLM:\r\nHKCU:\r\n",
       .findings = {{1, "empty-path-entry"},
                    {2, "empty-path-entry"},
                    {3, "empty-variable"},
                    {4, "empty-variable"},
                    {5, "empty-key"},
                    {6, "empty-key"}}},
      {.label = "a variable with its value",
       .list = "USERENV:VORN_HOME=C:\\Vorn\r\n",
       .findings = {{1, "equals-in-variable"}}},
      {.label = "roots",
       .list = "C:\\\r\nC:\r\n\\\r\n..\\..\\\r\nC:/\r\n",
       .findings = {{1, "root"}, {2, "root"}, {3, "root"}, {4, "root"}, {5, "root"}}},
      // A leading separator puts the line on the installation folder's drive.
      {.label = "a share's name on the folder's drive",
       .list = "\\\\server\\share\\x.dll\r\n",
       .findings = {{1, "outside-installation-folder"}}},
      {.label = "the installation folder",
       .list = ".\\\r\n__user/\r\nbin\\..\\\r\n.\r\n",
       .findings = {{1, "installation-folder"},
                    {2, "installation-folder"},
                    {2, "user-entry"},
                    {3, "installation-folder"},
                    {4, "installation-folder"}}},
      {.label = "outside, three ways",
       .list = "C:\\Shared\\vorn.dll\r\n..\\Shared\\x.dll\r\n\\Shared\\y.dll\r\n",
       .findings = {{1, "outside-installation-folder"},
                    {2, "outside-installation-folder"},
                    {3, "outside-installation-folder"}}},
      {.label = "absolute, inside",
       .list = "C:\\Vorn\\bin\\x.dll\r\n",
       .findings = {},
       .installDir = "C:\\Vorn"},
      {.label = "absolute line ending in a slash",
       .list = "D:/Vorn/data/\r\n",
       .findings = {{1, "outside-installation-folder"}, {1, "absolute-slash"}}},
      {.label = "a folder after its contents",
       .list = "lib\\plugins\\a.dll\r\nlib\\\r\nshare\\\r\nshare\\doc\\x.txt\r\n",
       .findings = {{2, "folder-after-contents"}}},
      {.label = "a key after its subkey",
       .list = "HKCU:Software\\Vorn\\Tools\\Sub\r\nHKCU:Software\\Vorn\\Tools\r\n"
               "HKCU:Software\\Vorn\\Other\r\nHKCU:Software\\Vorn\\Other\\Sub\r\n",
       .findings = {{2, "key-after-subkey"}}},
      {.label = "the same item twice",
       .list = "bin\\vorn.exe\r\nBIN/./Vorn.EXE\r\nUSERPATH:C:\\Vorn\r\nUSERPATH:c:\\vorn\r\n"
               "PATH:C:\\Vorn\r\nUSERENV:A\r\n__user/USERENV:a\r\nHKCU:Software\\Vorn\\A\r\n"
               "HKCU:software\\vorn\\a\\\r\nC:\\Vorn\\bin\\vorn.exe\r\n",
       .findings = {{2, "duplicate"},
                    {4, "duplicate"},
                    {5, "needs-administrator"},
                    {7, "duplicate"},
                    {7, "user-entry"},
                    {9, "duplicate"},
                    {10, "duplicate"}},
       .installDir = "C:\\Vorn"},
      {.label = "names Windows trims or reserves",
       .list = "doc\\readme.txt.\r\nlib \\x.dll\r\nshare\\con.txt\r\nCOM1\r\nlpt9.log\r\n"
               "console.txt\r\nCOM10\r\n",
       .findings = {{1, "trimmed-name"},
                    {2, "trimmed-name"},
                    {3, "reserved-name"},
                    {4, "reserved-name"},
                    {5, "reserved-name"}}},
      {.label = "keys too high",
       .list = "HKCU:Software\r\nHKCU:Vorn\\\r\n",
       .findings = {{1, "shallow-key"}, {2, "shallow-key"}}},
      {.label = "administrator rights",
       .list = "HKLM:Software\\Vorn\\Tools\r\nPATH:C:\\Vorn\\bin\r\nENV:VORN_HOME\r\n",
       .findings = {{1, "needs-administrator"},
                    {2, "needs-administrator"},
                    {3, "needs-administrator"}}},
      {.label = "most serious first on a line",
       .list = "__user/HKLM:Software\r\nC:\\x\\a\tb.\r\n",
       .findings = {{1, "shallow-key"},
                    {1, "user-entry"},
                    {1, "needs-administrator"},
                    {2, "control-character"},
                    {2, "outside-installation-folder"},
                    {2, "trimmed-name"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Check(c.list + kPrograms, CheckOptions{.installDir = c.installDir}), c.findings);
  }
}

TEST(ListCheckerTest, EncodingsOfTheWholeList) {
  struct Case {
    const char* label;
    std::string bytes;
    Seen findings;
  };
  const Case kCases[] = {
      {.label = "UTF-16 LE, clean",
       .bytes = vorn_test::Utf16LeList(u"bin\\\r\nbin\\VornUninstall.exe\r\n"
                                       u"bin\\VornInstallElevated.exe"),
       .findings = {}},
      {.label = "UTF-16 with a lone surrogate",
       .bytes = vorn_test::Utf16LeList(
           u"bin\\VornUninstall.exe\r\nbin\\VornInstallElevated.exe\r\nx\xD800"
           u".dll\r\n"),
       .findings = {{3, "invalid-utf16"}}},
      {.label = "UTF-16 of odd length",
       .bytes =
           vorn_test::Utf16LeList(u"bin\\VornUninstall.exe\r\nbin\\VornInstallElevated.exe\r\nx") +
           "y",
       .findings = {{3, "odd-utf16-length"}}},
      {.label = "UTF-8 mark", .bytes = "\xEF\xBB\xBF" + kPrograms, .findings = {}},
      {.label = "nothing listed at all",
       .bytes = "",
       .findings = {{0, "uninstaller-not-listed"}, {0, "uninstaller-not-listed"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Check(c.bytes), c.findings);
  }
}

// One mistake of every kind, as the README shows it.
const std::string kMistakes = std::string(
                                  "bin\\vorn.exe\r\n"
                                  "bin\\\r\n"
                                  "lib\\core") +
                              '\0' +
                              ".dll\r\n"
                              "lib\\tab\there.dll\r\n"
                              "lib\\caf\xE9.dll\r\n"
                              "hkcu:Software\\Vorn\r\n"
                              "HKEY_CURRENT_USER\\Software\\Vorn\r\n"
                              "HKCU\\Software\\Vorn\r\n"
                              "USERPATH:C:\\Vorn\\bin;C:\\Vorn\\lib\r\n"
                              "PATH:\r\n"
                              "USERENV:\r\n"
                              "HKCU:\r\n"
                              "C:\\\r\n"
                              ".\\\r\n"
                              "C:\\Shared\\vorn.dll\r\n"
                              "..\\Vorn Shared\\x.dll\r\n"
                              "\\Shared\\y.dll\r\n"
                              "HKCU:Software\\Vorn\\Tools\\Sub\r\n"
                              "HKCU:Software\\Vorn\\Tools\r\n"
                              "BIN\\Vorn.exe\r\n"
                              "doc\\readme.txt.\r\n"
                              "share\\con.txt\r\n"
                              "HKCU:Software\r\n"
                              "HKLM:Software\\Vorn\r\n"
                              "__user/USERENV:VORN_HOME\r\n"
                              "ENV:VORN_HOME=C:\\Vorn\r\n"
                              "C:/Shared/folder/\r\n";

TEST(ListCheckerTest, AListWithOneMistakeOfEachKind) {
  const Seen expected = {{2, "folder-after-contents"},
                         {3, "nul"},
                         {4, "control-character"},
                         {5, "invalid-utf8"},
                         {6, "not-a-prefix"},
                         {7, "not-a-prefix"},
                         {8, "not-a-prefix"},
                         {9, "separator-in-path-entry"},
                         {10, "empty-path-entry"},
                         {11, "empty-variable"},
                         {12, "empty-key"},
                         {13, "root"},
                         {14, "installation-folder"},
                         {15, "outside-installation-folder"},
                         {16, "outside-installation-folder"},
                         {17, "outside-installation-folder"},
                         {19, "key-after-subkey"},
                         {20, "duplicate"},
                         {21, "trimmed-name"},
                         {22, "reserved-name"},
                         {23, "shallow-key"},
                         {23, "key-after-subkey"},
                         {24, "needs-administrator"},
                         {25, "user-entry"},
                         {26, "equals-in-variable"},
                         {27, "outside-installation-folder"},
                         {27, "absolute-slash"},
                         {0, "uninstaller-not-listed"},
                         {0, "uninstaller-not-listed"}};
  EXPECT_EQ(Check(kMistakes), expected);

  // Fed a byte at a time, as any reader may hand it over, nothing changes.
  Collect sink;
  ListChecker checker(CheckOptions{}, sink);
  for (char c : kMistakes) checker.Feed(std::string_view(&c, 1));
  const Summary summary = checker.Finish();
  EXPECT_EQ(sink.Codes(), expected);
  EXPECT_EQ(summary.lines, 27u);
  EXPECT_EQ(summary.errors, 13u);
  EXPECT_EQ(summary.warnings, 14u);
  EXPECT_EQ(summary.notes, 2u);
  EXPECT_EQ(summary.ExitCode(), 2);
}

TEST(ListCheckerTest, AgainstAnInstalledTree) {
  const std::vector<TreeEntry> tree = {
      {"bin", true},
      {"BIN/VornUninstall.EXE", false},
      {"bin/VornInstallElevated.exe", false},
      {"bin/vorn.exe", false},
      {"bin/forgotten.dll", false},
      {"settings.toml", false},
      {"install.lst", false},
      {"share", true},
      {"share/doc", true},
  };
  const std::string list =
      "bin\\\r\nbin\\vorn.exe\r\nbin\\missing.dll\r\nshare\\doc\\\r\nshare\\gone\\\r\n"
      "C:\\Elsewhere\\x.dll\r\n" +
      kPrograms;
  Collect sink;
  CheckList(list, CheckOptions{.against = tree}, sink);
  EXPECT_EQ(sink.Codes(), (Seen{{3, "missing-from-tree"},
                                {5, "missing-from-tree"},
                                {6, "outside-installation-folder"},
                                {0, "not-listed"},
                                {0, "configuration-not-listed"}}));
  ASSERT_EQ(sink.all.size(), 5u);
  EXPECT_NE(sink.all[3].message.find("bin\\forgotten.dll"), std::string::npos);
}

TEST(ListCheckerTest, Reports) {
  const std::string list = "HKCU\\Software\\Vorn\r\nC:\\x.dll\r\n";
  {
    std::ostringstream out;
    TextReport report(out, "install.lst");
    const Summary summary = CheckList(list + kPrograms, CheckOptions{}, report);
    report.End(summary);
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("install.lst:1: error: begins with \"HKCU\" without its colon"))
        << text;
    EXPECT_NE(text.find("[not-a-prefix]\ninstall.lst:2: warning: "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("install.lst: 1 error, 1 warning, 0 notes in 4 lines\n")) << text;
  }
  {
    std::ostringstream out;
    JsonReport report(out, "dir\\install.lst", kDefaultInstallDir, std::nullopt);
    const Summary summary = CheckList("x\"\x01y\r\n", CheckOptions{}, report);
    report.End(summary);
    const auto json = vorn_test::ParseJson(out.str());
    ASSERT_TRUE(json.has_value()) << out.str();
    EXPECT_EQ(json->String("file"), "dir\\install.lst");
    EXPECT_EQ(json->String("installDir"), kDefaultInstallDir);
    EXPECT_TRUE(json->IsNull("against"));
    const vorn_test::Json* findings = json->Get("findings");
    ASSERT_NE(findings, nullptr);
    ASSERT_EQ(findings->items.size(), 3u);
    const vorn_test::Json& first = findings->items[0];
    EXPECT_EQ(first.Get("line")->number, 1);
    EXPECT_EQ(first.String("severity"), "error");
    EXPECT_EQ(first.String("code"), "control-character");
    EXPECT_TRUE(findings->items[2].IsNull("line"));
    const vorn_test::Json* totals = json->Get("summary");
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->Get("errors")->number, 1);
    EXPECT_EQ(totals->Get("warnings")->number, 2);
    EXPECT_EQ(totals->Get("exitCode")->number, 2);
  }
}

TEST(ListCheckerTest, ShownEscapesWhatIsNotText) {
  EXPECT_EQ(Shown("bin\\\xC3\x84.exe"), "bin\\\xC3\x84.exe");
  EXPECT_EQ(Shown(std::string("a\0b\tc\xE9", 6)), "a\\x00b\\x09c\\xE9");
}

TEST(PathKeyTest, ComparablePaths) {
  struct Case {
    const char* path;
    const char* comparable;
    std::size_t root;
  };
  const Case kCases[] = {
      {"C:\\Program Files\\Vorn\\bin\\", "C:\\PROGRAM FILES\\VORN\\BIN", 3},
      {"c:/program files//vorn/./bin/../lib", "C:\\PROGRAM FILES\\VORN\\LIB", 3},
      {"C:\\..\\..\\x", "C:\\X", 3},
      {"C:\\dir.\\name . \\x", "C:\\DIR\\NAME\\X", 3},
      {"C:", "C:", 2},
      {"C:x\\..\\..", "C:", 2},
      {"\\\\server\\share\\", "\\\\SERVER\\SHARE", 14},
      {"\\\\server\\share\\a\\..\\..\\b", "\\\\SERVER\\SHARE\\B", 14},
      {"\\x\\y", "\\X\\Y", 1},
      {"a\\..\\..\\b", "..\\B", 0},
      {"..\\..\\b", "..\\..\\B", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string out;
    EXPECT_EQ(AppendComparablePath(c.path, out), c.root);
    EXPECT_EQ(out, c.comparable);
  }
  EXPECT_TRUE(IsBelow("C:\\A\\B", "C:\\A"));
  EXPECT_FALSE(IsBelow("C:\\AB", "C:\\A"));
  EXPECT_TRUE(IsBelow("C:\\A", "C:\\"));
  EXPECT_TRUE(VnUtils::IsFullPath("C:\\Vorn"));
  EXPECT_TRUE(VnUtils::IsFullPath("\\\\server\\share"));
  EXPECT_FALSE(VnUtils::IsFullPath("C:Vorn"));
  EXPECT_FALSE(VnUtils::IsFullPath("\\Vorn"));
  EXPECT_FALSE(VnUtils::IsFullPath("\\\\server"));
  EXPECT_TRUE(VnUtils::IsRootFolder("C:\\"));
  EXPECT_TRUE(VnUtils::IsRootFolder("\\\\server\\share\\"));
  EXPECT_FALSE(VnUtils::IsRootFolder("C:\\Vorn"));
}

}  // namespace
}  // namespace VnCheck
