// The line formats (text, GitHub workflow commands), and what the formats
// share.
#include "lint/report.h"

#include <algorithm>
#include <cstdio>

#include "lint/shown.h"

namespace VnLint {

namespace {

std::string Count(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

std::string Percent(unsigned char byte) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%%%02X", byte);
  return buffer;
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PercentEncoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += IsUnreserved(c) ? std::string(1, c) : Percent(static_cast<unsigned char>(c));
  }
  return out;
}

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

 private:
  std::ostream& out_;
  ReportSubject subject_;
  std::string file_;
};

}  // namespace

std::optional<Format> FormatNamed(std::string_view name) {
  if (name == "text") return Format::Text;
  if (name == "json") return Format::Json;
  if (name == "sarif") return Format::Sarif;
  if (name == "github") return Format::Github;
  return std::nullopt;
}

std::unique_ptr<Report> MakeReport(Format format, std::ostream& out, const ReportSubject& subject) {
  switch (format) {
    case Format::Json:
      return MakeJsonReport(out, subject);
    case Format::Sarif:
      return MakeSarifReport(out, subject);
    case Format::Github:
      return std::make_unique<GithubReport>(out, subject);
    case Format::Text:
      break;
  }
  return std::make_unique<TextReport>(out, subject.file);
}

void WriteRules(Format format, std::ostream& out) {
  if (format == Format::Json) {
    WriteRulesJson(out);
    return;
  }
  std::size_t width = 0;
  for (const Rule& rule : kRules) width = std::max(width, rule.id.size());
  for (const Rule& rule : kRules) {
    const std::string_view severity = SeverityName(rule.severity);
    out << rule.id << std::string(width + 2 - rule.id.size(), ' ') << severity
        << std::string(9 - severity.size(), ' ') << rule.description << "\n";
  }
}

std::string SummaryLine(std::string_view file, const Summary& summary) {
  return std::string(file) + ": " + Count(summary.errors, "error") + ", " +
         Count(summary.warnings, "warning") + ", " + Count(summary.notes, "note") + " in " +
         Count(summary.lines, "line");
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string FileUri(std::string_view path, bool windowsPaths) {
  std::string text(path);
  if (windowsPaths) std::replace(text.begin(), text.end(), '\\', '/');
  const bool drive = windowsPaths && text.size() >= 3 && text[1] == ':' && text[2] == '/' &&
                     ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (drive) return "file:///" + text.substr(0, 2) + PercentEncoded(text.substr(2));
  if (windowsPaths && text.starts_with("//")) return "file:" + PercentEncoded(text);  // a share
  if (text.starts_with('/')) return "file://" + PercentEncoded(text);
  return PercentEncoded(text);
}

std::string TreeFilePath(const ReportSubject& subject, std::string_view treeFile) {
  std::string path(subject.against.value_or("."));
  if (!path.ends_with('/') && !(subject.windowsPaths && path.ends_with('\\'))) {
    path += subject.windowsPaths ? '\\' : '/';
  }
  for (const char c : treeFile) path += c == '/' && subject.windowsPaths ? '\\' : c;
  return path;
}

}  // namespace VnLint
