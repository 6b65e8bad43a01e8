/*
 * Makes the whole plan first, then writes it to out as JSON or text; the exit code comes from the
 * plan.
 */
#include "list_check/plan_command.h"

#include "plan/plan.h"

namespace VnListCheck {

int RunPlanCommand(std::string_view installDir, bool json, std::ostream& out,
                   std::ostream& /*err*/) {
  const VnPlan::Plan plan = VnPlan::MakePlan(installDir);
  if (json) {
    VnPlan::WritePlanJson(plan, out);
  } else {
    VnPlan::WritePlanText(plan, out);
  }
  return plan.ExitCode();
}

}  // namespace VnListCheck
