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
#include "lint/item_memory.h"
#include "lint/rules.h"

namespace VnLint {

inline constexpr std::string_view kDefaultInstallDir = "C:\\Program Files\\Vorn Development Tools";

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

// text as it can be shown in a message: valid UTF-8 as it is, control
// characters and bytes that are not UTF-8 as \xNN.
std::string Shown(std::string_view text);

// text in double quotes, as Shown shows it.
std::string Quoted(std::string_view text);

}  // namespace VnLint
