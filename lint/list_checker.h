// vorn-list-check's findings: what each line of an install list will do,
// told against what its author most likely meant. Pure: no Windows, no I/O.
//
// The list is read by the uninstaller's own reader (byte-order marks, line
// ends), grammar (prefixes, "__user/") and resolution (paths against the
// installation folder), so a finding can never disagree with the product
// about what a line means.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_list_text.h"
#include "lint/finding.h"
#include "lint/item_memory.h"
#include "lint/rules.h"

namespace VnLint {

inline constexpr std::string_view kDefaultInstallDir = "C:\\Program Files\\Vorn Development Tools";

struct CheckOptions {
  // What relative lines resolve against; a full path.
  std::string installDir{kDefaultInstallDir};
  // The installed tree to compare the list with, when given.
  std::optional<std::vector<TreeEntry>> against;
  // Findings of these rules are neither reported nor counted.
  RuleSet ignored;
  // The least severity that makes the exit code non-zero.
  Severity failOn = Severity::Warning;
};

class LineFindings;

// Checks one list, streamed in: time linear in its size, memory about the
// size of its distinct item names and a slot for each folder or key above
// them. A line longer than any name Windows takes costs its length to read
// and nothing more.
class ListChecker {
 public:
  ListChecker(CheckOptions options, FindingSink& sink);

  // The next bytes of the list file, in any pieces.
  void Feed(std::string_view bytes);
  // The end of the list: its last line, then the findings about the whole.
  Summary Finish();

 private:
  void CheckLine(const VnBase::ListLine& line, bool last);
  void CheckUserScopeHandedOver();
  void CheckUninstallerListed();
  void CheckTreeListed();
  void Emit(const LineFindings& findings);

  CheckOptions options_;
  FindingSink& sink_;
  VnBase::InstallListText text_;
  Summary summary_;
  std::size_t line_ = 0;
  ItemMemory memory_;
};

// The whole check of a list held in memory.
Summary CheckList(std::string_view bytes, const CheckOptions& options, FindingSink& sink);

}  // namespace VnLint
