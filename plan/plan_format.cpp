// The plan written out for a person at a console, or as one JSON document.
#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "lint/report_common.h"
#include "lint/shown.h"
#include "plan/plan.h"

namespace VnPlan {

namespace {

using VnLint::JsonString;
using VnLint::Shown;

// The returned view points at a string literal, so it stays valid after the call. The switch has
// no default, which lets a compiler warn about an enumerator without a case; the return after it
// serves only a value outside the enumeration.
std::string_view PassName(PlanPass pass) {
  switch (pass) {
    case PlanPass::First:
      return "first";
    case PlanPass::Final:
      return "final";
    case PlanPass::Companion:
      return "companion";
  }
  return "first";
}

// These words go into the JSON document alone. The text form tells an outcome through the step's
// reason instead. A value outside the enumeration reads as "fails", not as a success.
std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Removes:
      return "removes";
    case Outcome::AlreadyGone:
      return "already-gone";
    case Outcome::Keeps:
      return "keeps";
    case Outcome::Skipped:
      return "skipped";
    case Outcome::HandsOver:
      return "hands-over";
    case Outcome::Fails:
      return "fails";
  }
  return "fails";
}

// For the text form only; JSON repeats the short PassName on each step instead of grouping steps
// under a heading.
std::string_view PassHeading(PlanPass pass) {
  switch (pass) {
    case PlanPass::First:
      return "First pass (the user's rights, user entries included), from the last line to the "
             "first:";
    case PlanPass::Final:
      return "Final pass (user entries skipped); what it still changes:";
    case PlanPass::Companion:
      return "Elevation companion (administrator rights): the listed keys with their subkeys, "
             "then its final pass:";
  }
  return "";
}

std::string_view ListState(Plan::List list) {
  switch (list) {
    case Plan::List::Read:
      return "read";
    case Plan::List::Missing:
      return "missing";
    case Plan::List::Unreadable:
      return "unreadable";
  }
  return "missing";
}

std::string_view FolderKind(Plan::Folder folder) {
  switch (folder) {
    case Plan::Folder::Full:
      return "full";
    case Plan::Folder::Root:
      return "root";
    case Plan::Folder::NotFull:
      return "not-full";
  }
  return "full";
}

std::string_view FateName(Plan::FolderFate fate) {
  switch (fate) {
    case Plan::FolderFate::Deleted:
      return "deleted";
    case Plan::FolderFate::Kept:
      return "kept";
    case Plan::FolderFate::Untouched:
      return "untouched";
  }
  return "untouched";
}

// A user variable TOOLS gives "variable (user) TOOLS"; a file, whose scope is empty, gives "file"
// and its path without brackets.
std::string What(const PlanItem& item) {
  std::string what = item.kind;
  if (!item.scope.empty()) what += " (" + item.scope + ")";
  return what + " " + Shown(item.item);
}

// JsonString supplies the quotes itself, so null can be written bare. A value that is present but
// empty stays a string and is not turned into null.
std::string OptionalString(const std::optional<std::string>& text) {
  return text ? JsonString(Shown(*text)) : std::string("null");
}

// Both branches must be std::string for the conditional to have one type. The text form uses this
// too, so an absent number reads "null" there as well.
std::string OptionalNumber(const std::optional<std::size_t>& number) {
  return number ? std::to_string(*number) : std::string("null");
}

}  // namespace

void WritePlanText(const Plan& plan, std::ostream& out) {
  out << "Plan for uninstalling " << Shown(plan.installDir)
      << "\n  the uninstaller's own run on a read-only view of this machine, as a standard user "
         "starts it; this plan changed nothing.\n";
  // Ends the text early: list state, steps, closing part and items are all left out. The exit code
  // is spelled out here, not taken from ExitCode(), so the two have to agree.
  if (plan.folder == Plan::Folder::NotFull) {
    out << "  the installation folder is not a full path: the worker touches nothing.\n";
    for (const PlanBox& box : plan.boxes) {
      out << "  box " << Shown(box.caption) << ": " << Shown(box.text) << "\n";
    }
    out << "Result: nothing is uninstalled (exit 1).\n";
    return;
  }
  // No state returns here: a missing or unreadable list still gets the closing, box and result
  // parts below.
  switch (plan.list) {
    case Plan::List::Read:
      out << "  install.lst: " << plan.lines << " lines.\n";
      break;
    case Plan::List::Missing:
      out << "  install.lst: missing; nothing recorded is undone.\n";
      break;
    case Plan::List::Unreadable:
      out << "  install.lst: cannot be read to its end: the uninstall stops, reports it and "
             "removes nothing.\n";
      break;
  }

  // Empty until the first step, and an empty optional differs from every pass, so the first step
  // always gets its heading. Later a heading appears only where the pass changes: First, First,
  // Final gives two. Steps of one pass must therefore stand together in plan.steps, or its heading
  // would be repeated.
  std::optional<PlanPass> pass;
  for (const PlanStep& step : plan.steps) {
    if (pass != step.pass) {
      pass = step.pass;
      out << "\n" << PassHeading(step.pass) << "\n";
    }
    out << "  line " << step.line << ": " << step.text << "\n      " << step.kind;
    // A step of kind "line" has its text printed just above, so its item is not added.
    if (!step.item.empty() && step.kind != "line") out << " " << Shown(step.item);
    out << ": " << step.reason << "\n";
  }

  out << "\nClosing steps:\n";
  // Asked before closing, because a stopped uninstall and a completed one without a list both run
  // no closing steps but need different words.
  if (!plan.completes) {
    out << "  none: the uninstall stops at line " << OptionalNumber(plan.failureLine) << ".\n";
  } else if (!plan.closing) {
    out << "  none of the pass's: there is no list left to walk.\n";
  } else {
    out << "  environment broadcast: "
        << (plan.broadcast ? "sent (" + *plan.broadcast + ")" : std::string("not sent")) << "\n";
    out << "  install.lst: deleted\n";
    if (plan.folder == Plan::Folder::Root) {
      out << "  pruning of empty folders: none (the installation folder is a root)\n";
    } else if (plan.pruned.empty()) {
      out << "  pruning of empty folders: nothing to remove\n";
    } else {
      out << "  pruning of empty folders removes:\n";
      for (const std::string& folder : plan.pruned) out << "    " << Shown(folder) << "\n";
    }
  }
  // Outside the branches above, so the folder's fate is told for a stopped uninstall too.
  out << "  installation folder: " << FateName(plan.folderFate);
  if (!plan.folderReason.empty()) out << ": " << Shown(plan.folderReason);
  out << "\n";

  out << "\nBoxes the user would see:\n";
  if (plan.boxes.empty()) out << "  none\n";
  for (const PlanBox& box : plan.boxes) {
    out << "  " << Shown(box.caption) << ": " << Shown(box.text) << "\n";
  }
  if (plan.waitMilliseconds != 0) {
    out << "Pauses between retries: " << plan.waitMilliseconds << " ms\n";
  }

  // Follows the same flag as ExitCode(); the numbers in these sentences have to change with it.
  out << "\nResult: ";
  if (plan.completes) {
    out << "the uninstall completes (exit 0)";
  } else {
    out << "the uninstall stops with a failure at line " << OptionalNumber(plan.failureLine)
        << " (exit 1)";
  }
  out << "\n";

  // count_if returns a signed difference, hence the cast before it is compared with size(). With
  // five items of which two are present, this prints "3 named items gone; staying:" and two rows.
  // With no items, 0 equals 0 and "none staying" is printed.
  const auto gone = static_cast<std::size_t>(std::count_if(
      plan.items.begin(), plan.items.end(), [](const PlanItem& item) { return !item.present; }));
  out << "After it: " << gone << " named items gone";
  if (gone == plan.items.size()) {
    out << ", none staying.\n";
  } else {
    out << "; staying:\n";
    for (const PlanItem& item : plan.items) {
      if (item.present) out << "  " << What(item) << "\n";
    }
  }
  out << "\nAssumed:\n";
  for (const std::string& assumption : plan.assumptions) out << "  " << Shown(assumption) << "\n";
}

// Unlike the text form, this has no early return: every top-level member is written for every
// plan, with null, an empty array or a zero where there is nothing to tell. Each member after the
// first writes its own leading comma, so a new one can be inserted without touching its
// neighbours.
void WritePlanJson(const Plan& plan, std::ostream& out) {
  out << "{\n  \"installDir\": " << JsonString(Shown(plan.installDir));
  out << ",\n  \"assumes\": \"a standard user starts the uninstaller\"";
  out << ",\n  \"folder\": \"" << FolderKind(plan.folder) << "\"";
  out << ",\n  \"list\": {\"state\": \"" << ListState(plan.list) << "\", \"lines\": " << plan.lines
      << "}";
  out << ",\n  \"steps\": [";
  bool first = true;
  for (const PlanStep& step : plan.steps) {
    out << (first ? "\n" : ",\n");
    first = false;
    // Pass, kind and outcome are put between literal quotes without escaping, which holds as long
    // as they are plain fixed words. Free text goes through JsonString.
    out << "    {\"pass\": \"" << PassName(step.pass) << "\", \"line\": " << step.line
        << ", \"text\": " << JsonString(step.text) << ", \"kind\": \"" << step.kind
        << "\", \"item\": " << JsonString(Shown(step.item)) << ", \"outcome\": \""
        << OutcomeName(step.outcome) << "\", \"reason\": " << JsonString(Shown(step.reason)) << "}";
  }
  // If first is still true no step was written, and the array closes as "[]" on the same line.
  out << (first ? "]" : "\n  ]");
  out << ",\n  \"handOverLine\": " << OptionalNumber(plan.handOverLine);
  // The broadcast is written whether or not closing is true, since any pass may announce the
  // change; the text form tells it only among the closing steps.
  out << ",\n  \"closing\": {\"runs\": " << (plan.closing ? "true" : "false")
      << ", \"broadcast\": " << (plan.broadcast ? "true" : "false")
      << ", \"broadcastReason\": " << OptionalString(plan.broadcast) << ", \"pruned\": [";
  for (std::size_t i = 0; i < plan.pruned.size(); ++i) {
    out << (i == 0 ? "" : ", ") << JsonString(Shown(plan.pruned[i]));
  }
  out << "], \"installationFolder\": {\"fate\": \"" << FateName(plan.folderFate)
      << "\", \"reason\": " << JsonString(Shown(plan.folderReason)) << "}}";
  // An empty failure becomes null. The two exit codes are separate facts: exitCode follows
  // completes, uninstallerExitCode is what the worker would return.
  out << ",\n  \"result\": {\"completes\": " << (plan.completes ? "true" : "false")
      << ", \"failureLine\": " << OptionalNumber(plan.failureLine) << ", \"failure\": "
      << (plan.failure.empty() ? std::string("null") : JsonString(Shown(plan.failure)))
      << ", \"exitCode\": " << plan.ExitCode()
      << ", \"uninstallerExitCode\": " << plan.uninstallerExitCode << "}";
  out << ",\n  \"boxes\": [";
  for (std::size_t i = 0; i < plan.boxes.size(); ++i) {
    const PlanBox& box = plan.boxes[i];
    out << (i == 0 ? "\n" : ",\n");
    out << "    {\"caption\": " << JsonString(Shown(box.caption))
        << ", \"text\": " << JsonString(Shown(box.text)) << ", \"style\": " << box.style << "}";
  }
  out << (plan.boxes.empty() ? "]" : "\n  ]");
  out << ",\n  \"assumptions\": [";
  for (std::size_t i = 0; i < plan.assumptions.size(); ++i) {
    out << (i == 0 ? "" : ", ") << JsonString(Shown(plan.assumptions[i]));
  }
  out << "]";
  out << ",\n  \"waitMilliseconds\": " << plan.waitMilliseconds;
  // Retries of one call are told once, with their count.
  out << ",\n  \"changes\": [";
  // Only neighbouring equal calls are merged, so the order is kept: a, a, a, b, a gives a three
  // times, b once, a once. The loop header has no increment; times starts at 1, so i moves on by
  // at least one each round.
  for (std::size_t i = 0; i < plan.changes.size();) {
    std::size_t times = 1;
    while (i + times < plan.changes.size() && plan.changes[i + times] == plan.changes[i]) ++times;
    out << (i == 0 ? "\n    {" : ",\n    {") << "\"call\": " << JsonString(Shown(plan.changes[i]))
        << ", \"times\": " << times << "}";
    i += times;
  }
  out << (plan.changes.empty() ? "]" : "\n  ]");
  out << ",\n  \"items\": [";
  // Needs resetting: after any step it is false, and the items array would otherwise open with a
  // comma, which is not valid JSON.
  first = true;
  for (const PlanItem& item : plan.items) {
    out << (first ? "\n" : ",\n");
    first = false;
    out << "    {\"kind\": \"" << item.kind << "\", \"scope\": "
        << (item.scope.empty() ? std::string("null") : "\"" + item.scope + "\"")
        << ", \"item\": " << JsonString(Shown(item.item)) << ", \"after\": \""
        << (item.present ? "present" : "gone") << "\"}";
  }
  out << (first ? "]" : "\n  ]");
  out << "\n}\n";
}

std::string FormatPlanText(const Plan& plan) {
  std::ostringstream out;
  WritePlanText(plan, out);
  // Calling str() on the moved stream lets the string take over its buffer, so a long plan is not
  // copied once more.
  return std::move(out).str();
}

std::string FormatPlanJson(const Plan& plan) {
  std::ostringstream out;
  WritePlanJson(plan, out);
  return std::move(out).str();
}

}  // namespace VnPlan
