// The checker's findings written out as they come, in the formats people and
// CI systems read: lines a compiler's reader knows, one JSON document, SARIF
// 2.1.0 (code-scanning uploads), or GitHub workflow commands (annotations on
// a pull request).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "lint/report_common.h"

namespace VnLint {

enum class Format { Text, Json, Sarif, Github };

// "text", "json", "sarif" or "github".
std::optional<Format> FormatNamed(std::string_view name);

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

}  // namespace VnLint
