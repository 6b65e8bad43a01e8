// The JSON formats: the checker's own document, and SARIF 2.1.0. Made by
// MakeReport (lint/report.h).
#pragma once

#include <memory>
#include <ostream>

#include "lint/report_common.h"

namespace VnLint {

std::unique_ptr<Report> MakeJsonReport(std::ostream& out, const ReportSubject& subject);
std::unique_ptr<Report> MakeSarifReport(std::ostream& out, const ReportSubject& subject);
// Every rule as one document.
void WriteRulesJson(std::ostream& out);

}  // namespace VnLint
