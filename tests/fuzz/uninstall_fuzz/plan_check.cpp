/*
 * Holds the plan made for an uninstall against what a run of the same scenario did. MakePlanOf
 * takes a snapshot on each side of the planning call, ComparePlan checks the plan against the
 * RunResult one aspect at a time and returns the first mismatch, and ShowPlanAndRun prints both
 * sides for a reader. WithinPlanAssumptions tells which scenarios suit such a comparison. The item
 * check reads the fake world as it stands at that moment, so ComparePlan must be called while the
 * world is still as the run left it.
 */
#include "tests/fuzz/uninstall_fuzz/plan_check.h"

#include <algorithm>

#include "base/path_list.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "platform/fake/fake_windows.h"
#include "tests/fuzz/fuzz_support.h"

namespace vorn_fuzz {

namespace {

namespace fake = platform::fake;

constexpr std::string_view kMachineEnvironment =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Whether a predicted item is there after the run, asked of the world.
bool Present(const VnPlan::PlanItem& item) {
  if (item.kind == "file" || item.kind == "folder" || item.kind == "installation-folder") {
    // A folder line names a folder: a file of its name is no folder there.
    const fake::Node* node = fake::Find(VnBase::ToWindowsPath(item.item));
    return node != nullptr && (item.kind == "file" || node->directory);
  }
  if (item.kind == "key") {
    const bool machine = item.item.starts_with("HKEY_LOCAL_MACHINE\\");
    // Cuts the root off: "HKEY_LOCAL_MACHINE\Software\X" gives "Software\X". Without a separator,
    // npos + 1 wraps to 0 and the whole text is kept. A root other than the machine's is looked up
    // under the current user.
    const std::string sub = item.item.substr(item.item.find('\\') + 1);
    return fake::FindKey(machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser,
                         sub) != nullptr;
  }
  const bool machine = item.scope == "machine";
  const auto root = machine ? platform::kHkeyLocalMachine : platform::kHkeyCurrentUser;
  const std::string_view key = machine ? kMachineEnvironment : "Environment";
  if (item.kind == "variable") {
    return fake::FindValue(root, key, VnBase::Utf8ToUtf16(item.item)) != nullptr;
  }
  // Whatever kind is left is taken as one entry of the Path variable. A missing Path, or one that
  // is not a string type, holds no entries.
  const fake::RegValue* path = fake::FindValue(root, key, u"Path");
  if (path == nullptr || (path->type != platform::kRegSz && path->type != platform::kRegExpandSz)) {
    return false;
  }
  std::u16string text = VnBase::FromUtf16LeBytes(path->data.data(), path->data.size());
  // Registry strings usually carry their terminating NUL in the data; left on, it would cling to
  // the last entry and keep it from matching.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  // The removal serves as a search: a result means the entry was found, and the shortened text is
  // dropped without being written back.
  return VnBase::RemovePathSegment(VnBase::Utf16ToUtf8(text), item.item).has_value();
}

// A change the run asked of Windows, as the plan writes it; a plan stages
// the uninstaller in a folder of its own choosing, so the temp folder's
// changes are left out on both sides.
std::vector<std::string> OutsideTemp(const std::vector<std::string>& changes) {
  std::vector<std::string> kept;
  for (const std::string& change : changes) {
    // Both separators are part of the match, so a change whose text ends in "\Temp" is kept. The
    // match respects case.
    if (change.find("\\Temp\\") == std::string::npos) kept.push_back(change);
  }
  return kept;
}

// Builds "operation detail" lines, the form plan.changes must share since the two are compared as
// text. Calls answered by a failure are listed too: what counts is what was asked.
std::vector<std::string> RunChanges(const RunResult& run) {
  std::vector<std::string> changes;
  for (const fake::Call& call : run.calls) {
    if (fake::ChangesTheMachine(call.op)) {
      changes.push_back(std::string(fake::OpName(call.op)) + " " + call.detail);
    }
  }
  return OutsideTemp(changes);
}

std::string ShowBoxes(const std::vector<VnPlan::PlanBox>& boxes) {
  std::string out;
  for (const auto& box : boxes) {
    out += "  [" + box.caption + ", style " + std::to_string(box.style) + "] " +
           Escaped(box.text) + "\n";
  }
  return out;
}

std::vector<VnPlan::PlanBox> BoxesOf(const RunResult& run) {
  std::vector<VnPlan::PlanBox> boxes;
  for (const fake::MessageBoxRecord& box : run.boxes) {
    boxes.push_back({.caption = box.caption, .text = box.text, .style = box.style});
  }
  return boxes;
}

// The four-iterator form of std::equal also fails on different lengths, so a missing or extra box
// is a mismatch, as is a changed order.
bool SameBoxes(const std::vector<VnPlan::PlanBox>& a, const std::vector<VnPlan::PlanBox>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.caption == y.caption && x.text == y.text && x.style == y.style;
  });
}

}  // namespace

// One unsuitable entry or key is enough to rule the whole scenario out.
bool WithinPlanAssumptions(const Scenario& s) {
  if (s.home.empty() || !s.standardUser || s.companion != Companion::Succeeds ||
      !s.faults.empty() || s.listBusy || s.readFailAt) {
    return false;
  }
  // What a folder that cannot be listed holds the plan can only assume
  // (something: it says so); the run finds out.
  const bool held = std::any_of(s.entries.begin(), s.entries.end(), [](const EntrySpec& e) {
    return e.busyUntil.has_value() || e.running || e.listRefused;
  });
  const bool refused = std::any_of(s.keys.begin(), s.keys.end(), [](const KeySpec& k) {
    return k.refusedAlways || k.refusedForUser;
  });
  return !held && !refused;
}

// Expects the scenario's world to be set up already; only the installation folder is handed to the
// planner.
PlanMade MakePlanOf(const Scenario& s) {
  PlanMade made;
  made.before = Take();
  made.plan = VnPlan::MakePlan(s.installDir);
  made.after = Take();
  return made;
}

std::optional<Finding> ComparePlan(const PlanMade& made, const RunResult& run) {
  const VnPlan::Plan& plan = made.plan;
  if (!SameFiles(made.before, made.after) || !SameRegistry(made.before, made.after)) {
    return Finding{"the plan changes nothing of the world", "the world differs after the plan"};
  }
  // The uninstaller's code must match exactly, while the plan's own code only tells success from
  // failure: a run ending in 5 needs 5 and 1.
  if (plan.uninstallerExitCode != run.exitCode || plan.ExitCode() != (run.exitCode == 0 ? 0 : 1)) {
    return Finding{"the plan agrees with the run: the exit code",
                   "plan: " + std::to_string(plan.uninstallerExitCode) +
                       ", run: " + std::to_string(run.exitCode)};
  }
  if (!SameBoxes(plan.boxes, BoxesOf(run))) {
    return Finding{"the plan agrees with the run: the boxes",
                   "plan:\n" + ShowBoxes(plan.boxes) + "run:\n" + ShowBoxes(BoxesOf(run))};
  }
  if (plan.broadcast.has_value() != run.broadcast) {
    return Finding{"the plan agrees with the run: the broadcast",
                   std::string("plan: ") + (plan.broadcast ? "sent" : "none") +
                       ", run: " + (run.broadcast ? "sent" : "none")};
  }
  // Order and repeats count here, not just which changes occur.
  if (OutsideTemp(plan.changes) != RunChanges(run)) {
    return Finding{"the plan agrees with the run: the changes asked of Windows",
                   "plan: " + Escaped(OutsideTemp(plan.changes)) +
                       "\nrun:  " + Escaped(RunChanges(run))};
  }
  // The run's clock is virtual, so the times must be equal to the millisecond.
  if (plan.waitMilliseconds != run.clock) {
    return Finding{"the plan agrees with the run: the time waited",
                   "plan: " + std::to_string(plan.waitMilliseconds) +
                       " ms, run: " + std::to_string(run.clock) + " ms"};
  }
  // Checks both directions: an item wrongly left behind fails like one wrongly removed.
  for (const VnPlan::PlanItem& item : plan.items) {
    if (Present(item) != item.present) {
      return Finding{"the plan agrees with the run: every item's state after it",
                     item.kind + " " + Escaped(item.item) + ": plan " +
                         (item.present ? "present" : "gone") + ", run " +
                         (item.present ? "gone" : "present")};
    }
  }
  return std::nullopt;
}

std::string ShowPlanAndRun(const VnPlan::Plan& plan, const RunResult& run) {
  std::string out = "The plan:\n" + VnPlan::FormatPlanText(plan) + "\nThe run: exit code " +
                    std::to_string(run.exitCode) + ", waited " + std::to_string(run.clock) +
                    " ms, broadcast " + (run.broadcast ? "sent" : "none") + "\n" +
                    ShowBoxes(BoxesOf(run));
  for (const std::string& change : RunChanges(run)) out += "  " + Escaped(change) + "\n";
  return out;
}

}  // namespace vorn_fuzz
