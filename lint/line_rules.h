// The rules of one line, each a small function, as ListChecker runs them:
// first what the list's encoding and the line's characters tell, then what
// its grammar and the item it names tell. Internal to the lint.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_line.h"
#include "base/install_list_text.h"
#include "lint/finding.h"
#include "lint/item_memory.h"

namespace VnLint {

// No name Windows takes, path or otherwise, is longer (UNICODE_STRING).
inline constexpr std::size_t kMaxNameUnits = 32767;

// The findings of one line, gathered before they go out most serious first.
class LineFindings {
 public:
  explicit LineFindings(std::size_t line) : line_(line) {}
  void Add(Code code, std::string message, std::string treeFile = {});
  [[nodiscard]] bool Has(Code code) const;
  [[nodiscard]] std::size_t Line() const { return line_; }
  [[nodiscard]] const std::vector<Finding>& All() const { return findings_; }

 private:
  std::size_t line_;
  std::vector<Finding> findings_;
};

// What the rules of one line work with.
struct LineContext {
  std::size_t line;
  std::string_view installDir;
  ItemMemory& memory;
  LineFindings& out;
};

// --- The list's encoding and the line's characters (text_rules.cpp) -------

// The list's encoding, told on the line where it shows: the big-endian mark
// on line 1, an odd UTF-16 length on the last line.
void CheckListEncoding(const VnBase::ListLine& line, bool last,
                       const VnBase::InstallListText& reader, LineFindings& out);

// The rules on a non-empty line's characters; false when the line names no
// item (too long, a NUL inside), so that its item rules are not run.
bool CheckCharacters(const VnBase::ListLine& line, LineFindings& out);

// True when text, UTF-8, is more than kMaxNameUnits UTF-16 units long.
bool ExceedsNameLimit(std::string_view text);

// The column an editor shows for byte at: one per character.
std::size_t Column(std::string_view text, std::size_t at);

// --- Grammar (prefix_rules.cpp) --------------------------------------------

// Why a path line was most likely meant as something else, if it was: a
// prefix written otherwise (NotAPrefix), or a word a prefix is made of,
// which may as well be a name (PrefixLikeWord).
struct PrefixFinding {
  Code code;
  std::string message;
};
std::optional<PrefixFinding> PrefixMistake(std::string_view rest);

// --- Items (path_line_rules.cpp, value_line_rules.cpp) ------------------

// The item a line names, as its messages name it: a path line resolved, a
// key under its root's full name, a Path entry or a variable by its scope.
std::string NamedItem(std::string_view installDir, const VnBase::InstallLine& line);

void CheckPathLine(std::string_view rest, const LineContext& context);
void CheckKeyLine(const VnBase::InstallLine& line, const LineContext& context);
// PATH entries and variables: one value, in the machine's or the user's
// environment.
void CheckValueLine(const VnBase::InstallLine& line, const LineContext& context);

}  // namespace VnLint
