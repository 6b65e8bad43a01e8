// The formats by name, and each format's report.
#include "lint/report.h"

#include "lint/report_json.h"
#include "lint/report_lines.h"

namespace VnLint {

// Names match exactly, case included; nullopt leaves it to the caller to report an unknown one.
std::optional<Format> FormatNamed(std::string_view name) {
  if (name == "text") return Format::Text;
  if (name == "json") return Format::Json;
  if (name == "sarif") return Format::Sarif;
  if (name == "github") return Format::Github;
  return std::nullopt;
}

// Text leaves the switch by break, so the function still ends in a return for a value outside the
// enumeration.
std::unique_ptr<Report> MakeReport(Format format, std::ostream& out, const ReportSubject& subject) {
  switch (format) {
    case Format::Json:
      return MakeJsonReport(out, subject);
    case Format::Sarif:
      return MakeSarifReport(out, subject);
    case Format::Github:
      return MakeGithubReport(out, subject);
    case Format::Text:
      break;
  }
  return MakeTextReport(out, subject.file);
}

// Only JSON has its own form here; Sarif and Github get the text lines.
void WriteRules(Format format, std::ostream& out) {
  if (format == Format::Json) {
    WriteRulesJson(out);
    return;
  }
  WriteRulesText(out);
}

}  // namespace VnLint
