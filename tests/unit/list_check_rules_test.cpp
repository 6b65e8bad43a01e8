// The checker's rules: each code once, described on one line, and the
// README's table of them in step with the table the program carries.
#include "lint/rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace VnLint {
namespace {

TEST(ListCheckRulesTest, EachCodeOnceOnOneLine) {
  std::set<std::string_view> ids;
  Severity previous = Severity::Error;
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.id);
    EXPECT_TRUE(ids.insert(rule.id).second) << "twice";
    EXPECT_EQ(FindRule(rule.id), &rule);
    EXPECT_EQ(rule.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
              std::string_view::npos);
    EXPECT_FALSE(rule.description.empty());
    EXPECT_EQ(rule.description.find_first_of("\r\n|"), std::string_view::npos);
    // Errors, then warnings, then notes.
    EXPECT_LE(rule.severity, previous);
    previous = rule.severity;
  }
  EXPECT_EQ(FindRule("nope"), nullptr);
  EXPECT_EQ(FindRule(""), nullptr);
}

// The README's table as this table would write it: its rows, in order.
std::vector<std::string> ReadmeRows() {
  std::string path = VORN_README;
#if defined(_WIN32)
  path = "Z:" + path;  // the build tree's Unix path, through Wine's drive for "/"
#endif
  std::ifstream in(path);
  std::vector<std::string> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "| code | severity | what it means |") {
      inTable = true;
      continue;
    }
    if (!inTable || line.starts_with("| ---")) continue;
    if (!line.starts_with("|")) break;
    rows.push_back(line);
  }
  return rows;
}

TEST(ListCheckRulesTest, TheReadmeTableIsInStep) {
  std::vector<std::string> expected;
  for (const Rule& rule : kRules) {
    std::ostringstream row;
    row << "| `" << rule.id << "` | " << SeverityName(rule.severity) << " | " << rule.description
        << " |";
    expected.push_back(row.str());
  }
  EXPECT_EQ(ReadmeRows(), expected)
      << "README.md's table under \"| code | severity | what it means |\" must list kRules";
}

}  // namespace
}  // namespace VnLint
