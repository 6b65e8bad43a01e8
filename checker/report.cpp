/*
 * Writes findings as they arrive, either as one text line each or as pieces of a single JSON
 * document. The JSON constructor writes the head and leaves the findings array open, each Add
 * appends one object, and End closes the array and the document. End must therefore come once,
 * after the last Add, or the JSON is incomplete.
 */
#include "checker/report.h"

#include <cstdio>

namespace VnCheck {

namespace {

// Only 1 takes the singular: 0 gives "0 errors", 1 gives "1 error".
std::string Count(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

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

TextReport::TextReport(std::ostream& out, std::string_view file) : out_(out), file_(Shown(file)) {}

void TextReport::Add(const Finding& finding) {
  out_ << file_ << ':';
  if (finding.line != 0) out_ << finding.line << ':';
  out_ << ' ' << SeverityName(finding.severity) << ": " << finding.message << " [" << finding.code
       << "]\n";
}

void TextReport::End(const Summary& summary) {
  out_ << file_ << ": " << Count(summary.errors, "error") << ", "
       << Count(summary.warnings, "warning") << ", " << Count(summary.notes, "note") << " in "
       << Count(summary.lines, "line") << "\n";
}

JsonReport::JsonReport(std::ostream& out, std::string_view file, std::string_view installDir,
                       std::optional<std::string_view> against)
    : out_(out) {
  out_ << "{\n  \"file\": " << JsonString(Shown(file))
       << ",\n  \"installDir\": " << JsonString(Shown(installDir))
       << ",\n  \"against\": " << (against ? JsonString(Shown(*against)) : std::string("null"))
       << ",\n  \"findings\": [";
}

void JsonReport::Add(const Finding& finding) {
  // The separator goes before each object, so no comma is left hanging after the last one.
  out_ << (first_ ? "\n" : ",\n") << "    {\"line\": "
       << (finding.line == 0 ? std::string("null") : std::to_string(finding.line))
       << ", \"severity\": \"" << SeverityName(finding.severity) << "\", \"code\": \""
       << finding.code << "\", \"message\": " << JsonString(finding.message) << "}";
  first_ = false;
}

void JsonReport::End(const Summary& summary) {
  // With no finding added the bracket closes at once, as "[]".
  out_ << (first_ ? "],\n" : "\n  ],\n") << "  \"summary\": {\"lines\": " << summary.lines
       << ", \"errors\": " << summary.errors << ", \"warnings\": " << summary.warnings
       << ", \"notes\": " << summary.notes << ", \"exitCode\": " << summary.ExitCode() << "}\n}\n";
}

}  // namespace VnCheck
