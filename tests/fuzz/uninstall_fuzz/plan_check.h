// The dry run against the run it predicts, on one world: what
// "vorn-list-check --plan" says the worker will do is what the worker then
// does, for every world within what the plan assumes.
#pragma once

#include <optional>
#include <string>

#include "plan/plan.h"
#include "tests/fuzz/uninstall_fuzz/oracle.h"
#include "tests/fuzz/uninstall_fuzz/snapshot.h"
#include "tests/fuzz/uninstall_fuzz/world.h"

namespace vorn_fuzz {

// The plan's assumptions: a standard user starts the uninstaller, the
// elevation companion behaves as assumed, and nobody holds a listed item
// open during the real run; and what it takes for given about what it cannot
// see (a folder that cannot be listed holds something). Faults the plan's
// view cannot see (a call failing once, a key refused to everyone, a list
// that cannot be read) leave a world to the oracle alone.
bool WithinPlanAssumptions(const Scenario& scenario);

// The plan, made on a view of the world as Build laid it out, before the
// worker runs; and the world as it was before and after the plan.
struct PlanMade {
  VnPlan::Plan plan;
  Snapshot before;
  Snapshot after;
};
PlanMade MakePlanOf(const Scenario& scenario);

// Where the plan and the run disagree: every item's state after the run,
// the boxes (caption, text, style, in order), both exit codes, whether the
// environment change is broadcast, the changes asked of Windows in order
// (the staging folder's names aside, which a plan picks for itself), the
// virtual time waited; and whether the view left the world as it was.
std::optional<Finding> ComparePlan(const PlanMade& made, const RunResult& run);

// The plan and the run side by side, for a finding.
std::string ShowPlanAndRun(const VnPlan::Plan& plan, const RunResult& run);

}  // namespace vorn_fuzz
