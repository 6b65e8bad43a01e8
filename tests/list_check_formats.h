// Reads vorn-list-check's reports back, format by format: whether each
// holds to its grammar, and how many findings it holds. Shared by the tests
// and the checker's fuzz target, so both hold the formats to one reading.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_list_text.h"
#include "lint/rules.h"
#include "tests/json_reader.h"

namespace vorn_test {

using Findings = std::expected<std::size_t, std::string>;

namespace formats_detail {

// Checks a report in one of four formats and returns its number of findings, or a message naming
// the first thing that breaks the format. Each reader first demands valid UTF-8. The text and
// GitHub readers split the report with Lines, take the last line as the summary and the rest as
// one finding each; the JSON and SARIF readers walk the tree that ParseJson returns. All four pass
// each finding's code and severity through KnownRule, so a report must agree with the rule table
// in VnLint. The functions keep no state, and the views they cut point into the caller's report.
inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Text after the last line end is a line of its own, while a line end at the very end adds no
    // empty line: "a\n\nb" gives "a", "" and "b", and "a\n" gives just "a".
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

inline bool IsDigits(std::string_view text) {
  // Accepts whole numbers from 1 up without leading zeros, as line numbers are written. "0" fails,
  // so IsSummary allows it separately for counts.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
         text.front() != '0';
}

// The rule of id whose severity is named severity ("notice" is GitHub's note).
inline bool KnownRule(std::string_view id, std::string_view severity) {
  const VnLint::Rule* rule = VnLint::FindRule(id);
  // The code must exist before its severity can be compared. A known code with another rule's
  // severity is refused as well.
  if (rule == nullptr) return false;
  const std::string_view name = VnLint::SeverityName(rule->severity);
  return name == severity || (name == "note" && severity == "notice");
}

inline bool IsSummary(std::string_view line, std::string_view file) {
  // The name is compared as a whole instead of searching for the colon, since a path such as
  // "C:\list" has one of its own.
  if (!line.starts_with(file) || !line.substr(file.size()).starts_with(": ")) return false;
  const std::string_view rest = line.substr(file.size() + 2);
  // "E error(s), W warning(s), N note(s) in L line(s)"
  std::size_t at = 0;
  for (std::string_view word : {"error", "warning", "note", "line"}) {
    const std::size_t space = rest.find(' ', at);
    if (space == std::string_view::npos) return false;
    const std::string_view count = rest.substr(at, space - at);
    if (!IsDigits(count) && count != "0") return false;
    // Builds the exact text that must follow the count, with the plural for all but 1. For "1
    // error, 0 warnings, 2 notes in 3 lines" the first round expects "error, " and sets at to 9,
    // where the "0" stands.
    std::string expected(word);
    if (count != "1") expected += 's';
    expected += word == "note" ? " in " : word == "line" ? "" : ", ";
    if (rest.substr(space + 1, expected.size()) != expected) return false;
    at = space + 1 + expected.size();
  }
  // Nothing may follow the last word.
  return at == rest.size();
}

// GitHub's escapes: "%XX" for "%", CR, LF, and in properties ":" and ",".
inline bool IsEscaped(std::string_view text, bool property) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || (property && (c == ':' || c == ','))) return false;
    if (c != '%') continue;
    // At the end of text this piece is shorter than two characters and matches no code, so "100%"
    // fails where "100%25" passes. The hex digits must be upper-case.
    const std::string_view code = text.substr(i + 1, 2);
    // A message keeps ":" and "," as they are, so "%3A" and "%2C" count as escapes in properties
    // only.
    if (code != "25" && code != "0D" && code != "0A" &&
        !(property && (code == "3A" || code == "2C"))) {
      return false;
    }
  }
  return true;
}

inline bool IsUriReference(std::string_view uri) {
  if (uri.empty()) return false;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const char c = uri[i];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~/:").find(c) != std::string_view::npos;
    // Whatever is not in the plain set, such as a space or a backslash, has to come as "%" and two
    // upper-case hex digits.
    if (plain) continue;
    // The length test comes first, so a cut-off escape such as "a%2" is refused before the digits
    // are read.
    if (c != '%' || i + 2 >= uri.size() ||
        std::string_view("0123456789ABCDEF").find(uri[i + 1]) == std::string_view::npos ||
        std::string_view("0123456789ABCDEF").find(uri[i + 2]) == std::string_view::npos) {
      return false;
    }
    i += 2;
  }
  return true;
}

}  // namespace formats_detail

// FILE[:LINE]: severity: message [code] lines, then the summary line; file
// as the report shows it.
inline Findings TextFindings(std::string_view out, std::string_view file) {
  using namespace formats_detail;
  if (!VnBase::IsValidUtf8(out)) return std::unexpected("not UTF-8");
  // This also turns away an empty report, for which out.size() - 1 below would wrap around.
  if (!out.ends_with('\n')) return std::unexpected("no line end at the end");
  const auto lines = Lines(out.substr(0, out.size() - 1));
  // A report of one bare line end leaves no lines, so empty() must be tested before back().
  if (lines.empty() || !IsSummary(lines.back(), file)) return std::unexpected("no summary line");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string_view line = lines[i];
    // The size test guards the index after it: a line that is just the file name has no character
    // there.
    if (!line.starts_with(file) || line.size() <= file.size() || line[file.size()] != ':') {
      return std::unexpected("a line not about the file: " + std::string(line));
    }
    line.remove_prefix(file.size() + 1);
    // The line number is optional. Without one, the first colon is the one after the severity, "
    // error" is not digits, and the line stays whole.
    if (const std::size_t colon = line.find(':');
        colon != std::string_view::npos && IsDigits(line.substr(0, colon))) {
      line.remove_prefix(colon + 1);
    }
    // Searched from the end because the message may hold " [" itself.
    const std::size_t open = line.rfind(" [");
    if (!line.starts_with(' ') || open == std::string_view::npos || !line.ends_with(']')) {
      return std::unexpected("a finding without its code: " + std::string(lines[i]));
    }
    // Cuts off " [" and "]". In " error: bad [X1]" open is 11 and the size 16, so two characters
    // from 13 on are taken: "X1".
    const std::string_view code = line.substr(open + 2, line.size() - open - 3);
    // The first ": " ends the severity. The line starts with a space, so severityEnd is at least 1
    // when found and the length below cannot wrap.
    const std::size_t severityEnd = line.find(": ");
    if (severityEnd == std::string_view::npos ||
        !KnownRule(code, line.substr(1, severityEnd - 1))) {
      return std::unexpected("an unknown code or severity: " + std::string(lines[i]));
    }
  }
  // Counted from the lines themselves, not from the numbers in the summary.
  return lines.size() - 1;
}

inline Findings JsonFindings(std::string_view out) {
  if (!VnBase::IsValidUtf8(out)) return std::unexpected("not UTF-8");
  const auto json = ParseJson(out);
  if (!json) return std::unexpected("not JSON");
  const Json* findings = json->Get("findings");
  const Json* summary = json->Get("summary");
  if (findings == nullptr || findings->type != Json::Type::Array || summary == nullptr) {
    return std::unexpected("no findings or summary");
  }
  // Indexed by the rule's severity as a number: notes at 0, warnings at 1, errors at 2. The
  // comparison with the summary below depends on that order in VnLint. They are doubles because
  // Json::number is one.
  double counts[3] = {0, 0, 0};
  for (const Json& finding : findings->items) {
    const Json* line = finding.Get("line");
    const Json* tree = finding.Get("treeFile");
    const Json* message = finding.Get("message");
    // A finding about no single line has a null here. A string is refused, since its number stays
    // 0.
    if (line == nullptr || !(line->type == Json::Type::Null || line->number >= 1) ||
        tree == nullptr || message == nullptr || message->type != Json::Type::String ||
        !formats_detail::KnownRule(finding.String("code"), finding.String("severity"))) {
      return std::unexpected("a malformed finding");
    }
    // FindRule cannot return nullptr here, as KnownRule has just accepted the same code.
    ++counts[static_cast<int>(VnLint::FindRule(finding.String("code"))->severity)];
  }
  const Json* errors = summary->Get("errors");
  const Json* warnings = summary->Get("warnings");
  const Json* notes = summary->Get("notes");
  const Json* exitCode = summary->Get("exitCode");
  if (errors == nullptr || warnings == nullptr || notes == nullptr || exitCode == nullptr ||
      errors->number != counts[2] || warnings->number != counts[1] || notes->number != counts[0] ||
      exitCode->number < 0 || exitCode->number > 2) {
    return std::unexpected("a summary that does not count the findings");
  }
  return findings->items.size();
}

// SARIF 2.1.0 as code scanning reads it: one run, the driver's rules, and
// results that name their rule and a place.
inline Findings SarifFindings(std::string_view out) {
  if (!VnBase::IsValidUtf8(out)) return std::unexpected("not UTF-8");
  const auto json = ParseJson(out);
  if (!json) return std::unexpected("not JSON");
  const Json* runs = json->Get("runs");
  // The size test makes items[0] below valid.
  if (json->String("version") != "2.1.0" || runs == nullptr || runs->items.size() != 1) {
    return std::unexpected("not one SARIF 2.1.0 run");
  }
  const Json& run = runs->items[0];
  const Json* tool = run.Get("tool");
  // A missing step passes nullptr on, so the one test of rules below covers tool and driver too.
  const Json* driver = tool == nullptr ? nullptr : tool->Get("driver");
  const Json* rules = driver == nullptr ? nullptr : driver->Get("rules");
  // Requiring exactly kRuleCount rules is also what lets the results below check ruleIndex against
  // kRuleCount before they index this array.
  if (rules == nullptr || driver->String("name") != VnLint::kToolName ||
      driver->String("version").empty() || rules->items.size() != VnLint::kRuleCount) {
    return std::unexpected("no driver with every rule");
  }
  for (const Json& rule : rules->items) {
    const Json* description = rule.Get("shortDescription");
    const Json* configuration = rule.Get("defaultConfiguration");
    if (description == nullptr || description->String("text").empty() || configuration == nullptr ||
        !formats_detail::KnownRule(rule.String("id"), configuration->String("level"))) {
      return std::unexpected("a malformed rule");
    }
  }
  const Json* results = run.Get("results");
  if (results == nullptr || results->type != Json::Type::Array)
    return std::unexpected("no results");
  for (const Json& result : results->items) {
    const Json* index = result.Get("ruleIndex");
    const Json* message = result.Get("message");
    const Json* locations = result.Get("locations");
    // The range is tested before the cast and the lookup. ruleIndex and ruleId must then lead to
    // the same rule.
    if (index == nullptr || index->number < 0 || index->number >= VnLint::kRuleCount ||
        rules->items[static_cast<std::size_t>(index->number)].String("id") !=
            result.String("ruleId") ||
        !formats_detail::KnownRule(result.String("ruleId"), result.String("level")) ||
        message == nullptr || message->String("text").empty() || locations == nullptr ||
        locations->items.size() != 1) {
      return std::unexpected("a malformed result");
    }
    const Json* physical = locations->items[0].Get("physicalLocation");
    const Json* artifact = physical == nullptr ? nullptr : physical->Get("artifactLocation");
    if (artifact == nullptr || !formats_detail::IsUriReference(artifact->String("uri"))) {
      return std::unexpected("a result without its file");
    }
    // A region is optional, but one that is there needs a line from 1 up. physical is not nullptr
    // here, because artifact was found through it.
    if (const Json* region = physical->Get("region");
        region != nullptr &&
        (region->Get("startLine") == nullptr || region->Get("startLine")->number < 1)) {
      return std::unexpected("a region without its line");
    }
  }
  const Json* invocations = run.Get("invocations");
  if (invocations == nullptr || invocations->items.size() != 1 ||
      invocations->items[0].Get("exitCode") == nullptr) {
    return std::unexpected("no invocation with its exit code");
  }
  return results->items.size();
}

// ::error|warning|notice file=F[,line=N],title=CODE::message per finding,
// then "vorn-list-check: " and the summary; file as the report shows it.
inline Findings GithubFindings(std::string_view out, std::string_view file) {
  using namespace formats_detail;
  if (!VnBase::IsValidUtf8(out)) return std::unexpected("not UTF-8");
  if (!out.ends_with('\n')) return std::unexpected("no line end at the end");
  const auto lines = Lines(out.substr(0, out.size() - 1));
  const std::string prefix = std::string(VnLint::kToolName) + ": ";
  if (lines.empty() || !lines.back().starts_with(prefix) ||
      !IsSummary(lines.back().substr(prefix.size()), file)) {
    return std::unexpected("no summary line");
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string_view line = lines[i];
    const std::size_t space = line.find(' ');
    // Starts at 2 to pass the opening "::". Property values must have ":" escaped, so the next
    // "::" is where the message begins.
    const std::size_t data = line.find("::", 2);
    if (!line.starts_with("::") || space == std::string_view::npos ||
        data == std::string_view::npos || data < space) {
      return std::unexpected("not a workflow command: " + std::string(line));
    }
    const std::string_view command = line.substr(2, space - 2);
    // In "::error file=a.txt,title=X1::bad" space is 7 and data is 27, so the command is "error"
    // and the 19 characters from 8 on are the properties.
    std::string_view properties = line.substr(space + 1, data - space - 1);
    if (!properties.starts_with("file=")) return std::unexpected("no file: " + std::string(line));
    std::string title;
    while (!properties.empty()) {
      // A comma inside a value must be written "%2C", so each bare comma separates two properties.
      const std::size_t comma = properties.find(',');
      const std::string_view property = properties.substr(0, comma);
      const std::size_t equals = property.find('=');
      if (equals == std::string_view::npos || !IsEscaped(property.substr(equals + 1), true)) {
        return std::unexpected("a badly escaped property: " + std::string(line));
      }
      const std::string_view name = property.substr(0, equals);
      const std::string_view value = property.substr(equals + 1);
      if (name == "line" && !IsDigits(value)) return std::unexpected("a bad line number");
      // The title carries the rule's code, which KnownRule checks against the command after the
      // loop.
      if (name == "title") title = value;
      properties.remove_prefix(comma == std::string_view::npos ? properties.size() : comma + 1);
    }
    if (!KnownRule(title, command) || !IsEscaped(line.substr(data + 2), false)) {
      return std::unexpected("an unknown code or a badly escaped message: " + std::string(line));
    }
  }
  return lines.size() - 1;
}

}  // namespace vorn_test
