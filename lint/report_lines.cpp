// The line formats (text, GitHub workflow commands).
#include "lint/report_lines.h"

#include <algorithm>

#include "lint/shown.h"

namespace VnLint {

namespace {

class TextReport : public Report {
 public:
  TextReport(std::ostream& out, std::string_view file) : out_(out), file_(Shown(file)) {}

  void Add(const Finding& finding) override {
    out_ << file_ << ':';
    if (finding.line != 0) out_ << finding.line << ':';
    out_ << ' ' << SeverityName(finding.GetSeverity()) << ": " << finding.message << " ["
         << finding.GetRule().id << "]\n";
  }

  void End(const Summary& summary) override { out_ << SummaryLine(file_, summary) << "\n"; }
  // No summary line for part of a list; standard error tells why.
  void Abandon(std::string_view) override {}

 private:
  std::ostream& out_;
  std::string file_;
};

// Workflow commands: the message escapes "%", CR and LF; a property also ":"
// and ",", which separate properties.
std::string CommandEscaped(std::string_view text, bool property) {
  std::string out;
  for (const char c : text) {
    if (c == '%' || c == '\r' || c == '\n' || (property && (c == ':' || c == ','))) {
      out += Percent(static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

class GithubReport : public Report {
 public:
  GithubReport(std::ostream& out, const ReportSubject& subject)
      : out_(out), subject_(subject), file_(Shown(subject.file)) {}

  void Add(const Finding& finding) override {
    static constexpr std::string_view kCommands[] = {"notice", "warning", "error"};
    const std::string file =
        finding.treeFile.empty() ? file_ : Shown(TreeFilePath(subject_, finding.treeFile));
    out_ << "::" << kCommands[static_cast<int>(finding.GetSeverity())]
         << " file=" << CommandEscaped(file, true);
    if (finding.line != 0) out_ << ",line=" << finding.line;
    out_ << ",title=" << CommandEscaped(finding.GetRule().id, true)
         << "::" << CommandEscaped(finding.message, false) << "\n";
  }

  // Plain text, so that no file name can make it a command.
  void End(const Summary& summary) override {
    out_ << kToolName << ": " << SummaryLine(file_, summary) << "\n";
  }
  // The step fails by its exit code; an error annotation says why.
  void Abandon(std::string_view why) override {
    out_ << "::error file=" << CommandEscaped(file_, true)
         << ",title=vorn-list-check::" << CommandEscaped(why, false) << "\n";
  }

 private:
  std::ostream& out_;
  ReportSubject subject_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Report> MakeTextReport(std::ostream& out, std::string_view file) {
  return std::make_unique<TextReport>(out, file);
}

std::unique_ptr<Report> MakeGithubReport(std::ostream& out, const ReportSubject& subject) {
  return std::make_unique<GithubReport>(out, subject);
}

void WriteRulesText(std::ostream& out) {
  std::size_t width = 0;
  for (const Rule& rule : kRules) width = std::max(width, rule.id.size());
  for (const Rule& rule : kRules) {
    const std::string_view severity = SeverityName(rule.severity);
    out << rule.id << std::string(width + 2 - rule.id.size(), ' ') << severity
        << std::string(9 - severity.size(), ' ') << rule.description << "\n";
  }
}

}  // namespace VnLint
