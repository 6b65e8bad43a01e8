#include "list_check/plan_command.h"

#include "plan/plan.h"

namespace VnListCheck {

int RunPlanCommand(std::string_view installDir, bool json, std::ostream& out,
                   std::ostream& /*err*/) {
  const VnPlan::Plan plan = VnPlan::MakePlan(installDir);
  out << (json ? VnPlan::FormatPlanJson(plan) : VnPlan::FormatPlanText(plan));
  return plan.ExitCode();
}

}  // namespace VnListCheck
