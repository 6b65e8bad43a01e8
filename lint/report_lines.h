// The line formats: text as a compiler's reader knows it, and GitHub
// workflow commands. Made by MakeReport (lint/report.h).
#pragma once

#include <memory>
#include <ostream>
#include <string_view>

#include "lint/report_common.h"

namespace VnLint {

std::unique_ptr<Report> MakeTextReport(std::ostream& out, std::string_view file);
std::unique_ptr<Report> MakeGithubReport(std::ostream& out, const ReportSubject& subject);
// Every rule, one line each: code, severity, description.
void WriteRulesText(std::ostream& out);

}  // namespace VnLint
