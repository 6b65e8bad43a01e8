// What a check finds: each finding, as the rules make it and the reports
// write it out, and their tally.
#pragma once

#include <cstddef>
#include <string>

#include "lint/rules.h"

namespace VnLint {

struct Finding {
  std::size_t line = 0;  // 1-based as an editor counts; 0 for the list as a whole
  Code code = Code::Duplicate;
  std::string message;  // valid UTF-8: the list's bytes appear escaped where they are not
  // The installed tree's file the finding is about (--against), relative to
  // the tree's top, "/" between names, as the tree holds it; else empty.
  std::string treeFile;

  [[nodiscard]] const Rule& GetRule() const { return RuleOf(code); }
  [[nodiscard]] Severity GetSeverity() const { return RuleOf(code).severity; }
};

// Takes the findings as they are made: by line, the most serious first on
// each line, then those about the list as a whole.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void Add(const Finding& finding) = 0;
};

struct Summary {
  std::size_t lines = 0;  // as an editor counts them, empty ones included
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t notes = 0;
  Severity failOn = Severity::Warning;

  // 2 with errors; 1 with findings of failOn or more; else 0.
  [[nodiscard]] int ExitCode() const {
    if (errors > 0) return 2;
    if (warnings > 0 && failOn <= Severity::Warning) return 1;
    return notes > 0 && failOn == Severity::Note ? 1 : 0;
  }
  [[nodiscard]] std::size_t Findings() const { return errors + warnings + notes; }
};

}  // namespace VnLint
