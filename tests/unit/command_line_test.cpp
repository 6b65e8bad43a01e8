/*
 * Checks how SplitCommandLine drops the program name and cuts the rest of a command line into
 * arguments. Each table row pairs one raw command line with the exact list expected, and a single
 * test walks the rows. The row's label is traced, so a failure names its row, and the rows after
 * it still run.
 */
#include "uninstall/command_line.h"

#include <gtest/gtest.h>

namespace VnUninstall {
namespace {

// An empty args list means no arguments at all, which differs from a list holding one empty
// string, the result of a bare pair of quotes.
struct Case {
  const char* label;
  const char* commandLine;
  std::vector<std::string> args;
};

// Quotes only switch whether whitespace separates, and are dropped: pre"mid dle"post is one
// argument, premid dlepost. A backslash before a quote is ordinary text, so "C:\" yields C:\,
// where CommandLineToArgvW would read an escaped quote.
const Case kCases[] = {
    {.label = "nothing after the name", .commandLine = "uninstall.exe", .args = {}},
    {.label = "whitespace only", .commandLine = "uninstall.exe  \t \r\n ", .args = {}},
    {.label = "quoted name, whitespace only",
     .commandLine = "\"C:\\Program Files\\App\\bin\\uninstall.exe\"   ",
     .args = {}},
    {.label = "two double quotes alone", .commandLine = "uninstall.exe \"\"", .args = {""}},
    {.label = "quoted folder with spaces",
     .commandLine = "uninstall.exe \"C:\\Program Files\\App\"",
     .args = {"C:\\Program Files\\App"}},
    {.label = "drive root with the backslash before the closing quote",
     .commandLine = "uninstall.exe \"C:\\\"",
     .args = {"C:\\"}},
    {.label = "companion form is one argument",
     .commandLine = "VornInstallElevated.exe -uninstall=\"C:\\Tools\\App\"",
     .args = {"-uninstall=C:\\Tools\\App"}},
    {.label = "two arguments",
     .commandLine = "uninstall.exe \"C:\\A B\" second",
     .args = {"C:\\A B", "second"}},
    {.label = "quoted program name with spaces is cut whole",
     .commandLine = "\"C:\\Program Files\\App\\bin\\uninstall.exe\" \"C:\\Program Files\\App\"",
     .args = {"C:\\Program Files\\App"}},
    {.label = "unquoted program name ends at the first space",
     .commandLine = "C:\\Program Files\\App\\bin\\uninstall.exe",
     .args = {"Files\\App\\bin\\uninstall.exe"}},
    {.label = "tabs and newlines separate arguments",
     .commandLine = "u.exe a\tb\r\nc",
     .args = {"a", "b", "c"}},
    {.label = "quotes join with the text around them",
     .commandLine = "u.exe pre\"mid dle\"post",
     .args = {"premid dlepost"}},
    {.label = "unclosed quote runs to the end", .commandLine = "u.exe \"a b", .args = {"a b"}},
    {.label = "no program name at all", .commandLine = "", .args = {}},
    {.label = "unclosed quoted program name", .commandLine = "\"C:\\x y", .args = {}},
    {.label = "non-ASCII kept as it is",
     .commandLine = "u.exe \"C:\\Programme\\Vörn 工具\"",
     .args = {"C:\\Programme\\Vörn 工具"}},
};

TEST(SplitCommandLine, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SplitCommandLine(c.commandLine), c.args);
  }
}

}  // namespace
}  // namespace VnUninstall
