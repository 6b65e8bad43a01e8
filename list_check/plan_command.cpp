#include "list_check/plan_command.h"

#include "plan/plan.h"

namespace VnCheck {

int RunPlanCommand(std::string_view installDir, bool json, std::ostream& out,
                   std::ostream& /*err*/) {
  const Plan plan = MakePlan(installDir);
  out << (json ? FormatPlanJson(plan) : FormatPlanText(plan));
  return plan.ExitCode();
}

}  // namespace VnCheck
