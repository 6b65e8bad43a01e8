/*
 * Prints MakePlan's result to out as JSON or text and returns the plan's own exit code.
 */
#include "checker/plan_command.h"

#include "checker/plan.h"

namespace VnCheck {

int RunPlanCommand(std::string_view installDir, bool json, std::ostream& out,
                   std::ostream& /*err*/) {
  const Plan plan = MakePlan(installDir);
  out << (json ? FormatPlanJson(plan) : FormatPlanText(plan));
  return plan.ExitCode();
}

}  // namespace VnCheck
