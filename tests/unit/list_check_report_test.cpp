// vorn-list-check's reports: every format holds to its grammar and tells the
// same findings, and each says what its readers need (SARIF's rules and
// places, GitHub's escapes, file URIs).
#include "lint/report.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lint/list_checker.h"
#include "lint/shown.h"
#include "tests/json_reader.h"
#include "tests/list_check_formats.h"
#include "tests/sandbox/sandbox.h"
#include "tests/unit/every_kind_list.h"

namespace VnLint {
namespace {

const std::string kPrograms = "bin\\VornUninstall.exe\r\nbin\\VornInstallElevated.exe\r\n";

// The summary comes from the same run as the text, so counts parsed out of the text can be held
// against it.
struct Written {
  std::string out;
  Summary summary;
};

// Runs a whole check in the order a report needs: make it on a stream, let CheckList hand it the
// findings, then End with the totals. The text is taken after End, because the totals, such as the
// JSON summary object, are known only then.
Written Write(Format format, std::string_view list, const CheckOptions& options,
              const ReportSubject& subject) {
  std::ostringstream out;
  const auto report = MakeReport(format, out, subject);
  const Summary summary = CheckList(list, options, *report);
  report->End(summary);
  return {out.str(), summary};
}

TEST(ListCheckReportTest, EveryFormatTellsTheSameFindings) {
  // One entry is listed by kPrograms; the other two are not, and bring a byte that is not UTF-8
  // and the characters comma, colon and percent, which the formats have to escape in their own
  // ways.
  const std::vector<TreeEntry> tree = {
      {"bin/VornUninstall.exe", false}, {"bin/caf\xFF.dll", false}, {"a,b:c%.toml", false}};
  struct Case {
    const char* label;
    std::string list;
    std::string file;
    std::optional<std::vector<TreeEntry>> against;
  };
  // The surrogates in the second row have no partner: D800 stands before a line end, DC00 before
  // D800. Such units have no valid UTF-8 form, yet the four formats must still agree on the
  // findings.
  const Case kCases[] = {
      {.label = "one mistake of every kind",
       .list = kMistakes + kLaterMistakes,
       .file = "install.lst"},
      {.label = "UTF-16 with lone surrogates",
       .list = vorn_test::Utf16LeList(u"a\xD800\r\nb\xDC00\xD800\r\n"),
       .file = "install.lst"},
      {.label = "a tree, and names that need escaping",
       .list = "bin\\x.dll\r\nC:\\100%\\y.dll\r\n" + kPrograms,
       .file = "dir/in%st,a:ll \xFF.lst",
       .against = tree},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const CheckOptions options{.against = c.against};
    const ReportSubject subject{
        .file = c.file,
        .installDir = kDefaultInstallDir,
        .against = c.against ? std::optional<std::string_view>("stage") : std::nullopt};
    // The text and GitHub counters get the file name as the reports show it, since those formats
    // repeat it in their lines; the JSON and SARIF counters need no name.
    const std::string shown = Shown(c.file);
    const Written text = Write(Format::Text, c.list, options, subject);
    const Written json = Write(Format::Json, c.list, options, subject);
    const Written sarif = Write(Format::Sarif, c.list, options, subject);
    const Written github = Write(Format::Github, c.list, options, subject);
    const std::size_t findings = text.summary.Findings();
    // Without this, four outputs with no findings would agree and prove nothing.
    EXPECT_GT(findings, 0u);
    EXPECT_EQ(vorn_test::TextFindings(text.out, shown), findings) << text.out;
    EXPECT_EQ(vorn_test::JsonFindings(json.out), findings) << json.out;
    EXPECT_EQ(vorn_test::SarifFindings(sarif.out), findings) << sarif.out;
    EXPECT_EQ(vorn_test::GithubFindings(github.out, shown), findings) << github.out;
  }
}

TEST(ListCheckReportTest, TextAndJson) {
  const ReportSubject subject{.file = "dir\\install.lst", .installDir = kDefaultInstallDir};
  const Written text =
      Write(Format::Text, "hkcu:Software\\Vorn\r\nC:\\x.dll\r\n" + kPrograms, {}, subject);
  EXPECT_TRUE(text.out.starts_with("dir\\install.lst:1: error: begins with \"hkcu:\", not"))
      << text.out;
  EXPECT_NE(text.out.find("[not-a-prefix]\ndir\\install.lst:2: warning: "), std::string::npos)
      << text.out;
  EXPECT_TRUE(text.out.ends_with("dir\\install.lst: 1 error, 1 warning, 0 notes in 4 lines\n"))
      << text.out;

  // One line with a quote and the control character 01, both of which JSON must escape. It gives
  // one error, and two warnings bring the findings to three; the last belongs to no line, so its
  // line is null rather than a number. The error decides the exit code 2.
  const Written json = Write(Format::Json, "x\"\x01y\r\n", {}, subject);
  const auto document = vorn_test::ParseJson(json.out);
  ASSERT_TRUE(document.has_value()) << json.out;
  EXPECT_EQ(document->String("file"), "dir\\install.lst");
  EXPECT_EQ(document->String("installDir"), kDefaultInstallDir);
  EXPECT_TRUE(document->IsNull("against"));
  const vorn_test::Json* findings = document->Get("findings");
  ASSERT_NE(findings, nullptr);
  ASSERT_EQ(findings->items.size(), 3u);
  const vorn_test::Json& first = findings->items[0];
  EXPECT_EQ(first.Get("line")->number, 1);
  EXPECT_EQ(first.String("severity"), "error");
  EXPECT_EQ(first.String("code"), "control-character");
  EXPECT_TRUE(first.IsNull("treeFile"));
  EXPECT_TRUE(findings->items[2].IsNull("line"));
  const vorn_test::Json* totals = document->Get("summary");
  ASSERT_NE(totals, nullptr);
  EXPECT_EQ(totals->Get("errors")->number, 1);
  EXPECT_EQ(totals->Get("warnings")->number, 2);
  EXPECT_EQ(totals->Get("exitCode")->number, 2);
}

// Control characters and DEL travel escaped; the rest as it is.
TEST(ListCheckReportTest, JsonStringEscapes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case kCases[] = {
      {.text = "a\"b\\c", .json = "\"a\\\"b\\\\c\""},
      {.text = "\n\r\t", .json = "\"\\n\\r\\t\""},
      {.text = std::string("\x01\x1F\x7F", 3), .json = "\"\\u0001\\u001F\\u007F\""},
      {.text = "\xC3\xA4 ~", .json = "\"\xC3\xA4 ~\""},
  };
  for (const Case& c : kCases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// A list that cannot be read to its end: the documents still parse, and say
// that the check failed.
TEST(ListCheckReportTest, AnAbandonedCheckStillWritesADocument) {
  const ReportSubject subject{.file = "install.lst", .installDir = kDefaultInstallDir};
  // Both formats wrap the findings in one document, so a report cut off midway would not parse
  // unless Abandon closes what is open.
  for (const Format format : {Format::Json, Format::Sarif}) {
    std::ostringstream out;
    const auto report = MakeReport(format, out, subject);
    ListChecker checker(CheckOptions{}, *report);
    // One complete line with an error in it, so there is something to report before the check
    // breaks off.
    checker.Feed("hkcu:Software\\Vorn\r\n");
    // Takes the place of End: there is no Summary for a list read in part, so the report is closed
    // with a message instead.
    report->Abandon("cannot read install.lst to its end");
    const auto document = vorn_test::ParseJson(out.str());
    ASSERT_TRUE(document.has_value()) << out.str();
    if (format == Format::Json) {
      EXPECT_EQ(document->String("error"), "cannot read install.lst to its end");
      EXPECT_EQ(document->Get("summary")->Get("exitCode")->number, 2);
    } else {
      const vorn_test::Json& invocation =
          document->Get("runs")->items.at(0).Get("invocations")->items.at(0);
      EXPECT_FALSE(invocation.Get("executionSuccessful")->boolean);
      EXPECT_EQ(invocation.Get("exitCode")->number, 2);
    }
  }
}

TEST(ListCheckReportTest, SarifNamesItsRulesAndPlaces) {
  const CheckOptions options{.against = std::vector<TreeEntry>{{"bin/VornUninstall.exe", false},
                                                               {"bin/forgotten.dll", false}},
                             .failOn = Severity::Error};
  const ReportSubject subject{
      .file = "build/install.lst", .installDir = kDefaultInstallDir, .against = "build/stage"};
  const Written sarif = Write(Format::Sarif, "C:\\x.dll\r\n" + kPrograms, options, subject);
  const auto document = vorn_test::ParseJson(sarif.out);
  ASSERT_TRUE(document.has_value()) << sarif.out;
  EXPECT_EQ(document->String("version"), "2.1.0");
  const vorn_test::Json& run = document->Get("runs")->items.at(0);
  const vorn_test::Json* driver = run.Get("tool")->Get("driver");
  EXPECT_EQ(driver->String("name"), "vorn-list-check");
  EXPECT_EQ(driver->String("version"), ToolVersion());
  const auto& rules = driver->Get("rules")->items;
  ASSERT_EQ(rules.size(), kRuleCount);
  // Order matters as well as content: ruleIndex in a result points into this array.
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    EXPECT_EQ(rules[i].String("id"), kRules[i].id);
    EXPECT_EQ(rules[i].Get("shortDescription")->String("text"), kRules[i].description);
    EXPECT_EQ(rules[i].Get("defaultConfiguration")->String("level"),
              SeverityName(kRules[i].severity));
  }

  // A line's finding, the tree's file, and a finding about the whole list.
  const auto& results = run.Get("results")->items;
  ASSERT_EQ(results.size(), 3u) << sarif.out;
  const auto location = [](const vorn_test::Json& result) {
    return result.Get("locations")->items.at(0).Get("physicalLocation");
  };
  EXPECT_EQ(results[0].String("ruleId"), "outside-installation-folder");
  // The enumerator's value is the index into the driver's rules, so Code and kRules must keep the
  // same order.
  EXPECT_EQ(results[0].Get("ruleIndex")->number, static_cast<int>(Code::OutsideInstallationFolder));
  EXPECT_EQ(results[0].String("level"), "warning");
  EXPECT_NE(results[0].Get("message")->String("text").find("C:\\x.dll"), std::string::npos);
  EXPECT_EQ(location(results[0])->Get("artifactLocation")->String("uri"), "build/install.lst");
  EXPECT_EQ(location(results[0])->Get("region")->Get("startLine")->number, 1);
  EXPECT_EQ(results[1].String("ruleId"), "missing-from-tree");
  EXPECT_EQ(results[1].String("level"), "note");
  EXPECT_EQ(results[2].String("ruleId"), "not-listed");
  // The tree's name joined to the entry's path, so the finding points at the file itself and not
  // at the list.
  EXPECT_EQ(location(results[2])->Get("artifactLocation")->String("uri"),
            "build/stage/bin/forgotten.dll");
  // No line of the list stands for this file, so region is left out, and Get returns null for an
  // absent member.
  EXPECT_EQ(location(results[2])->Get("region"), nullptr);
  // Only errors fail here.
  EXPECT_EQ(run.Get("invocations")->items.at(0).Get("exitCode")->number, 0);
}

TEST(ListCheckReportTest, GithubCommandsAreEscaped) {
  const ReportSubject subject{
      .file = "a:b,c%.lst", .installDir = kDefaultInstallDir, .against = "stage"};
  RuleSet missing;
  // The tree holds neither program, so both would be reported as missing; ignoring that rule
  // leaves the four findings spelled out below.
  missing.set(static_cast<std::size_t>(Code::MissingFromTree));
  const CheckOptions options{.against = std::vector<TreeEntry>{{"x,y.dll", false}},
                             .ignored = missing};
  const Written github = Write(
      Format::Github, "C:\\100%\\y.dll\r\nHKLM:Software\\Vorn\\Tools\r\nPATH:\r\n" + kPrograms,
      options, subject);
  // File names in the properties have percent, colon and comma escaped, as those characters have a
  // meaning there: a:b,c% becomes a%3Ab%2Cc%25. In the message after the second :: a colon or
  // comma stays as it is, while percent is still escaped. The last line is no command, so it shows
  // the name unescaped. A note is written as notice.
  EXPECT_EQ(github.out,
            "::warning file=a%3Ab%2Cc%25.lst,line=1,title=outside-installation-folder::is "
            "absolute and resolves to \"C:\\100%25\\y.dll\", outside the installation folder "
            "\"C:\\Program Files\\Vorn Development Tools\"\n"
            "::notice file=a%3Ab%2Cc%25.lst,line=2,title=needs-administrator::needs "
            "administrator rights: the first pass is refused this key and hands the uninstall "
            "to the elevation companion\n"
            "::error file=a%3Ab%2Cc%25.lst,line=3,title=empty-path-entry::names an empty PATH "
            "entry: it takes out the first empty segment of Path, if any, and no directory\n"
            "::warning file=stage/x%2Cy.dll,title=not-listed::x,y.dll is in the tree but no line "
            "names it: it would stay behind\n"
            "vorn-list-check: a:b,c%.lst: 1 error, 2 warnings, 1 note in 5 lines\n");
  // The empty PATH: entry is the one error, and it outweighs the warnings and the note.
  EXPECT_EQ(github.summary.ExitCode(), 2);
}

TEST(ListCheckReportTest, FileUris) {
  struct Case {
    const char* path;
    bool windows;
    const char* uri;
  };
  const Case kCases[] = {
      {"install.lst", false, "install.lst"},
      {"build/stage/install.lst", false, "build/stage/install.lst"},
      {"/tmp/x y/install.lst", false, "file:///tmp/x%20y/install.lst"},
      {"dir\\in:st\xFF.lst", false, "dir%5Cin%3Ast%FF.lst"},
      {"build\\install.lst", true, "build/install.lst"},
      {"C:\\Vorn Build\\install.lst", true, "file:///C:/Vorn%20Build/install.lst"},
      {"\\\\server\\share\\install.lst", true, "file://server/share/install.lst"},
      {"caf\xC3\xA9#1.lst", true, "caf%C3%A9%231.lst"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    // The flag is passed in, so both kinds of path are tested on whichever system runs the test.
    EXPECT_EQ(FileUri(c.path, c.windows), c.uri);
  }
}

}  // namespace
}  // namespace VnLint
