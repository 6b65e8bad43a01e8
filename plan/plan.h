// The dry run: what uninstalling a folder would do on this machine, line by
// line, in the order the uninstaller works, what it would show, and what
// would be left after.
//
// It is the uninstaller's own worker, run on a view of the machine (the
// in-memory Windows filled on first touch through read-only calls, every
// change kept in memory, Sleep on a virtual clock, boxes recorded and
// answered with their first button, no process started, nothing
// broadcast). What it reports comes from that run: the pass's per-line
// events, the calls and their answers, the boxes, the exit code. It changes
// nothing on the machine.
//
// The view gives the rights of a standard user, as the uninstaller (no
// manifest) has them whoever starts it. What the elevation companion does
// after a hand-over is assumed (plan/companion_assumption.h); so is that
// no other program holds a listed item open at the time of the real run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VnPlan {

enum class PlanPass {
  First,      // the worker's first pass: the user's rights, user entries included
  Final,      // the worker's final pass: user entries skipped
  Companion,  // the elevation companion: listed keys with their subkeys, then a final pass
};

enum class Outcome {
  Removes,      // the item goes with this step
  AlreadyGone,  // nothing is there: done at once
  Keeps,    // done without removing: a folder that still holds something, a Path without the entry
  Skipped,  // done untouched: names no item, the list itself, or the whole Path
  HandsOver,  // refused for rights: the first pass stops and the elevation companion is asked
  Fails,      // the pass stops here with a failure the user is shown
};

struct PlanStep {
  PlanPass pass = PlanPass::First;
  std::size_t line = 0;  // as an editor numbers it
  std::string text;      // the line, as it can be shown
  std::string kind;      // "file", "folder", "key", "path-entry", "variable", "line"
  std::string item;      // the resolved path, the key's full name, the entry, the variable
  Outcome outcome = Outcome::AlreadyGone;
  std::string reason;
};

// What a named item is predicted to be after the uninstall.
struct PlanItem {
  std::string kind;   // as in PlanStep, or "installation-folder"
  std::string scope;  // "machine" or "user" for Path entries and variables, else empty
  std::string item;
  bool present = false;
};

// A box the user would see, in order.
struct PlanBox {
  std::string caption;
  std::string text;
  unsigned style = 0;
};

struct Plan {
  enum class Folder { Full, Root, NotFull };
  enum class List { Read, Missing, Unreadable };
  enum class FolderFate { Deleted, Kept, Untouched };

  std::string installDir;
  Folder folder = Folder::Full;
  List list = List::Missing;
  std::size_t lines = 0;  // non-empty lines of install.lst

  std::vector<PlanStep> steps;              // in the order they would happen
  std::optional<std::size_t> handOverLine;  // where the first pass asks the companion
  bool completes = false;                   // the last pass walks the whole list
  std::optional<std::size_t> failureLine;   // the line whose failure is reported
  std::string failure;                      // what the failure box would say, in short

  // Closing steps of a final pass that walked the whole list.
  bool closing = false;
  std::optional<std::string> broadcast;  // why the environment change is announced (any pass)
  std::vector<std::string> pruned;       // folders pruning removes, and link entries
  FolderFate folderFate = FolderFate::Untouched;
  std::string folderReason;

  std::vector<PlanItem> items;

  std::vector<PlanBox> boxes;
  std::vector<std::string> assumptions;  // what the plan takes for given, each once
  int uninstallerExitCode = 0;           // what the worker would return
  // Every change the run asked of Windows, in order ("DeleteFileW C:\App\a.dll"),
  // the companion's included; and how long its pauses would wait.
  std::vector<std::string> changes;
  std::uint64_t waitMilliseconds = 0;

  // 0 when the uninstall would complete, 1 when it would stop with a failure
  // (or not start at all).
  [[nodiscard]] int ExitCode() const { return completes ? 0 : 1; }
};

// The plan for the installation folder installDir, as the worker receives it.
// Host build: the machine is the in-memory Windows as it stands, which is
// left as it was.
Plan MakePlan(std::string_view installDir);

// The plan for a person at a console, or as one JSON document, written to
// out as it is formatted: a plan of thousands of steps is never held whole
// a second time as text. Format gives the same bytes as one string.
void WritePlanText(const Plan& plan, std::ostream& out);
void WritePlanJson(const Plan& plan, std::ostream& out);
std::string FormatPlanText(const Plan& plan);
std::string FormatPlanJson(const Plan& plan);

}  // namespace VnPlan
