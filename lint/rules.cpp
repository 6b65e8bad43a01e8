/*
 * Turns severities and rule ids into text and back; both lookups go through a fixed sequence and
 * compare exactly, case included, so an unknown name gives an empty optional or a null pointer,
 * which callers have to test.
 */
#include "lint/rules.h"

namespace VnLint {

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "note";
}

std::optional<Severity> SeverityNamed(std::string_view name) {
  for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Note}) {
    if (SeverityName(severity) == name) return severity;
  }
  return std::nullopt;
}

const Rule* FindRule(std::string_view id) {
  for (const Rule& rule : kRules) {
    if (rule.id == id) return &rule;
  }
  return nullptr;
}

std::string_view ToolVersion() { return VORN_VERSION; }

}  // namespace VnLint
