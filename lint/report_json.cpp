// The JSON formats: the checker's own document, and SARIF 2.1.0.
#include "lint/report_json.h"

#include "lint/shown.h"

namespace VnLint {

namespace {

// For paths, which go through Shown before they are escaped; messages are given to JsonString
// directly.
std::string JsonShown(std::string_view text) { return JsonString(Shown(text)); }

std::string JsonLine(std::size_t line) { return line == 0 ? "null" : std::to_string(line); }

// Writes the document piece by piece: the constructor opens the findings array, each Add appends
// one element, and a single call of End or Abandon closes it. Nothing is kept but the stream,
// which must outlive the report.
class JsonReport : public Report {
 public:
  JsonReport(std::ostream& out, const ReportSubject& subject) : out_(out) {
    out_ << "{\n  \"file\": " << JsonShown(subject.file)
         << ",\n  \"installDir\": " << JsonShown(subject.installDir) << ",\n  \"against\": "
         << (subject.against ? JsonShown(*subject.against) : std::string("null"))
         << ",\n  \"findings\": [";
  }

  void Add(const Finding& finding) override {
    // The comma goes before each element but the first, because an element cannot know whether
    // another will follow.
    out_ << (first_ ? "\n" : ",\n") << "    {\"line\": " << JsonLine(finding.line)
         << ", \"severity\": \"" << SeverityName(finding.GetSeverity()) << "\", \"code\": \""
         << finding.GetRule().id << "\", \"message\": " << JsonString(finding.message)
         << ", \"treeFile\": "
         << (finding.treeFile.empty() ? std::string("null") : JsonShown(finding.treeFile)) << "}";
    first_ = false;
  }

  void End(const Summary& summary) override {
    // With no findings the array closes on the line that opened it, as "[]".
    out_ << (first_ ? "],\n" : "\n  ],\n") << "  \"summary\": {\"lines\": " << summary.lines
         << ", \"errors\": " << summary.errors << ", \"warnings\": " << summary.warnings
         << ", \"notes\": " << summary.notes << ", \"exitCode\": " << summary.ExitCode()
         << "}\n}\n";
  }

  void Abandon(std::string_view why) override {
    // The counts are null rather than zero, so a list that was not read to its end cannot pass for
    // one without findings.
    out_ << (first_ ? "],\n" : "\n  ],\n") << "  \"error\": " << JsonString(why)
         << ",\n  \"summary\": {\"lines\": null, \"errors\": null, \"warnings\": null, "
            "\"notes\": null, \"exitCode\": 2}\n}\n";
  }

 private:
  std::ostream& out_;
  bool first_ = true;
};

// One run of one tool; results are written as they come, so the document is
// closed only by End.
class SarifReport : public Report {
 public:
  // Every rule is written before the first result, since results refer to the rules by their place
  // in this array.
  SarifReport(std::ostream& out, const ReportSubject& subject)
      : out_(out),
        subject_(subject),
        fileUri_(JsonString(FileUri(subject.file, subject.windowsPaths))) {
    out_ << "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
            "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n"
            "        \"driver\": {\n          \"name\": \""
         << kToolName << "\",\n          \"version\": \"" << ToolVersion()
         << "\",\n          \"rules\": [";
    for (const Rule& rule : kRules) {
      // Comparing addresses finds the first rule; this works only because the loop takes each rule
      // by reference, not as a copy.
      out_ << (&rule == kRules ? "\n" : ",\n") << "            {\"id\": \"" << rule.id
           << "\", \"shortDescription\": {\"text\": " << JsonString(rule.description)
           << "}, \"defaultConfiguration\": {\"level\": \"" << SeverityName(rule.severity)
           << "\"}}";
    }
    out_ << "\n          ]\n        }\n      },\n      \"results\": [";
  }

  void Add(const Finding& finding) override {
    const Rule& rule = finding.GetRule();
    // A finding about a file of the tree is located in that file; the others share the list's URI,
    // which is built once in the constructor.
    const std::string uri =
        finding.treeFile.empty()
            ? fileUri_
            : JsonString(FileUri(TreeFilePath(subject_, finding.treeFile), subject_.windowsPaths));
    out_ << (first_ ? "\n" : ",\n") << "        {\"ruleId\": \"" << rule.id
         << "\", \"ruleIndex\": " << static_cast<int>(rule.code) << ", \"level\": \""
         << SeverityName(rule.severity)
         << "\", \"message\": {\"text\": " << JsonString(finding.message)
         << "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " << uri
         << "}";
    if (finding.line != 0) out_ << ", \"region\": {\"startLine\": " << finding.line << "}";
    out_ << "}}]}";
    first_ = false;
  }

  void End(const Summary& summary) override {
    // The run counts as successful even when findings make the exit code non-zero: the check
    // itself was completed.
    out_ << (first_ ? "],\n" : "\n      ],\n")
         << "      \"invocations\": [{\"executionSuccessful\": true, \"exitCode\": "
         << summary.ExitCode() << "}]\n    }\n  ]\n}\n";
  }

  void Abandon(std::string_view why) override {
    // The reason goes into a notification of the tool, apart from the results, as it says nothing
    // about the list's content. Results already written stay in the document.
    out_ << (first_ ? "],\n" : "\n      ],\n")
         << "      \"invocations\": [{\"executionSuccessful\": false, \"exitCode\": 2, "
            "\"toolExecutionNotifications\": [{\"level\": \"error\", \"message\": {\"text\": "
         << JsonString(why) << "}}]}]\n    }\n  ]\n}\n";
  }

 private:
  std::ostream& out_;
  // A copy of the struct, but its members are views: the texts behind them must live as long as
  // the report, since Add still reads the tree's path.
  ReportSubject subject_;
  std::string fileUri_;  // as a JSON string
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Report> MakeJsonReport(std::ostream& out, const ReportSubject& subject) {
  return std::make_unique<JsonReport>(out, subject);
}

std::unique_ptr<Report> MakeSarifReport(std::ostream& out, const ReportSubject& subject) {
  return std::make_unique<SarifReport>(out, subject);
}

// Needs no findings or subject, so it writes a whole document in one call. The rules appear in the
// order of kRules, as they do in SARIF.
void WriteRulesJson(std::ostream& out) {
  out << "{\n  \"tool\": \"" << kToolName << "\",\n  \"version\": \"" << ToolVersion()
      << "\",\n  \"rules\": [";
  for (const Rule& rule : kRules) {
    out << (&rule == kRules ? "\n" : ",\n") << "    {\"code\": \"" << rule.id
        << "\", \"severity\": \"" << SeverityName(rule.severity)
        << "\", \"description\": " << JsonString(rule.description) << "}";
  }
  out << "\n  ]\n}\n";
}

}  // namespace VnLint
