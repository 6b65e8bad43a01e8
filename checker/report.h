// The checker's findings written out as they come: lines a compiler's
// reader knows (FILE:LINE: severity: message [code]), or one JSON document.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "checker/list_checker.h"

namespace VnCheck {

// FILE:LINE: error|warning|note: message [code], FILE: ... for findings
// about the list as a whole, then one summary line.
class TextReport : public FindingSink {
 public:
  TextReport(std::ostream& out, std::string_view file);
  void Add(const Finding& finding) override;
  void End(const Summary& summary);

 private:
  std::ostream& out_;
  std::string file_;
};

// {"file", "installDir", "against", "findings": [{"line", "severity",
// "code", "message"}], "summary": {"lines", "errors", "warnings", "notes",
// "exitCode"}}; "line" is null for a finding about the list as a whole.
class JsonReport : public FindingSink {
 public:
  JsonReport(std::ostream& out, std::string_view file, std::string_view installDir,
             std::optional<std::string_view> against);
  void Add(const Finding& finding) override;
  void End(const Summary& summary);

 private:
  std::ostream& out_;
  bool first_ = true;
};

// text as a JSON string, quotes included. text must be UTF-8; control
// characters are escaped.
std::string JsonString(std::string_view text);

}  // namespace VnCheck
