// What the rules of one line share: the findings they gather.
#include "lint/line_rules.h"

#include <algorithm>

namespace VnLint {

void LineFindings::Add(Code code, std::string message, std::string treeFile) {
  findings_.push_back(Finding{line_, code, std::move(message), std::move(treeFile)});
}

bool LineFindings::Has(Code code) const {
  return std::any_of(findings_.begin(), findings_.end(),
                     [code](const Finding& finding) { return finding.code == code; });
}

}  // namespace VnLint
