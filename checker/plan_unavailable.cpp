/*
 * Answers the plan command with a message on err and the return value 2; it uses no other
 * argument.
 */
#include "checker/plan_command.h"

namespace VnCheck {

int RunPlanCommand(std::string_view /*installDir*/, bool /*json*/, std::ostream& /*out*/,
                   std::ostream& err) {
  err << "vorn-list-check: --plan needs Windows: it reads that machine's files, registry and "
         "environment; run vorn-list-check.exe there\n";
  return 2;
}

}  // namespace VnCheck
