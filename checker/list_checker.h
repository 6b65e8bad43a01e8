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
#include <utility>
#include <vector>

#include "base/install_line.h"
#include "base/install_list_text.h"
#include "checker/key_table.h"

namespace VnCheck {

inline constexpr std::string_view kDefaultInstallDir = "C:\\Program Files\\Vorn Development Tools";

enum class Severity { Note, Warning, Error };

std::string_view SeverityName(Severity severity);

struct Finding {
  std::size_t line = 0;  // 1-based as an editor counts; 0 for the list as a whole
  Severity severity = Severity::Note;
  std::string_view code;  // a stable short name per kind of finding
  std::string message;    // valid UTF-8: the list's bytes appear escaped where they are not
};

// Takes the findings as they are made: by line, the most serious first on
// each line, then those about the list as a whole.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void Add(const Finding& finding) = 0;
};

// An entry of an installed tree (--against), relative to the tree's top,
// "\" or "/" between names.
struct TreeEntry {
  std::string path;
  bool folder = false;
};

struct CheckOptions {
  // What relative lines resolve against; a full path.
  std::string installDir{kDefaultInstallDir};
  // The installed tree to compare the list with, when given.
  std::optional<std::vector<TreeEntry>> against;
};

struct Summary {
  std::size_t lines = 0;  // as an editor counts them, empty ones included
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t notes = 0;

  // 2 with errors, 1 with warnings, 0 when nothing is above a note.
  [[nodiscard]] int ExitCode() const { return errors > 0 ? 2 : warnings > 0 ? 1 : 0; }
};

// Checks one list, streamed in: time linear in its size, memory about the
// size of its distinct item names.
class ListChecker {
 public:
  ListChecker(CheckOptions options, FindingSink& sink);
  // Its tables refer to its own arena.
  ListChecker(const ListChecker&) = delete;
  ListChecker& operator=(const ListChecker&) = delete;

  // The next bytes of the list file, in any pieces.
  void Feed(std::string_view bytes);
  // The end of the list: its last line, then the findings about the whole.
  Summary Finish();

 private:
  struct LineFindings;

  void CheckLine(const VnUtils::ListLine& line, bool last);
  void CheckPathLine(std::string_view rest, LineFindings& out);
  void CheckKeyLine(const VnUtils::InstallLine& parsed, LineFindings& out);
  void CheckPathEntryLine(const VnUtils::InstallLine& parsed, LineFindings& out);
  void CheckVariableLine(const VnUtils::InstallLine& parsed, LineFindings& out);
  // Records key_ (whose hash is hash) as named by the current line; the line
  // that named it before, if one did. With holders set, the proper prefixes
  // of key_ at each "\" past its first rootLength bytes are recorded as
  // holding a named item.
  std::optional<std::size_t> Remember(std::uint64_t hash, std::size_t rootLength, bool holders);
  void Emit(LineFindings& findings);
  void FinishTree();

  CheckOptions options_;
  FindingSink& sink_;
  VnUtils::InstallListText text_;
  Summary summary_;
  std::size_t line_ = 0;

  std::string installKey_;  // the installation folder, comparable
  std::string key_;         // scratch: the current line's key
  std::vector<std::pair<std::size_t, std::uint64_t>> prefixes_;  // scratch: length and hash
  KeyArena arena_;
  KeyTable items_{arena_};    // every item named, with its first line
  KeyTable holders_{arena_};  // folders and keys holding a named item, with its first line

  struct TreeItem {
    std::string path;
    bool folder;
    bool listed = false;
  };
  std::vector<TreeItem> tree_;
  KeyTable treeKeys_{arena_};  // numbered by their place in tree_, from 1
};

// The whole check of a list held in memory.
Summary CheckList(std::string_view bytes, const CheckOptions& options, FindingSink& sink);

// text as it can be shown in a message: valid UTF-8 as it is, control
// characters and bytes that are not UTF-8 as \xNN.
std::string Shown(std::string_view text);

}  // namespace VnCheck
