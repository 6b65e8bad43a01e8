// The checker's findings written out as they come, in the formats people and
// CI systems read: lines a compiler's reader knows, one JSON document, SARIF
// 2.1.0 (code-scanning uploads), or GitHub workflow commands (annotations on
// a pull request).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "lint/list_checker.h"

namespace VnLint {

enum class Format { Text, Json, Sarif, Github };

// "text", "json", "sarif" or "github".
std::optional<Format> FormatNamed(std::string_view name);

// What was checked, as the command line names it.
struct ReportSubject {
  std::string_view file;  // the list
  std::string_view installDir;
  std::optional<std::string_view> against;  // the installed tree
  bool windowsPaths = false;  // "\" separates names in file and against (the Windows world)
};

class Report : public FindingSink {
 public:
  // After the last finding: the summary, and whatever closes the format.
  virtual void End(const Summary& summary) = 0;
};

// text:   FILE:LINE: error|warning|note: message [code], FILE: ... for a
//         finding about the list as a whole, then one summary line.
// json:   {"file", "installDir", "against", "findings": [{"line",
//         "severity", "code", "message", "treeFile"}], "summary": {"lines",
//         "errors", "warnings", "notes", "exitCode"}}; "line" is null for a
//         finding about the whole list, "treeFile" null unless --against
//         names a file of the tree.
// sarif:  one run: the tool with every rule, a result per finding located in
//         the list (a region with the line, where there is one) or in the
//         tree's file, the exit code in the invocation.
// github: ::error|warning|notice file=F,line=N,title=CODE::message per
//         finding, then one summary line.
std::unique_ptr<Report> MakeReport(Format format, std::ostream& out, const ReportSubject& subject);

// Every rule: code, severity and description, as text lines, or with
// Format::Json one JSON document ({"tool", "version", "rules": [{"code", "severity",
// "description"}]}).
void WriteRules(Format format, std::ostream& out);

// The summary line of text: "FILE: 1 error, 2 warnings, 0 notes in 9 lines".
std::string SummaryLine(std::string_view file, const Summary& summary);

// text as a JSON string, quotes included. text must be UTF-8; control
// characters are escaped.
std::string JsonString(std::string_view text);

// path as a URI reference: a relative path stays relative, a full one
// becomes a file: URI; bytes other than letters, digits, "-._~" and the
// separators are percent-encoded.
std::string FileUri(std::string_view path, bool windowsPaths);

// A file of the installed tree, as the command line would name it.
std::string TreeFilePath(const ReportSubject& subject, std::string_view treeFile);

// The JSON formats, made by MakeReport.
std::unique_ptr<Report> MakeJsonReport(std::ostream& out, const ReportSubject& subject);
std::unique_ptr<Report> MakeSarifReport(std::ostream& out, const ReportSubject& subject);
void WriteRulesJson(std::ostream& out);

}  // namespace VnLint
