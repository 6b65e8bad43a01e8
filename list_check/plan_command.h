// --plan on the command line. The Windows program runs the dry run
// (plan_command.cpp); elsewhere, and in test programs that run on the
// machine's own Windows, it says it cannot (plan_unavailable.cpp).
#pragma once

#include <ostream>
#include <string_view>

namespace VnListCheck {

// Writes the plan for installDir as text or JSON and returns the plan's exit
// code (0: the uninstall would complete; 1: it would not), or 2 where there
// is no dry run.
int RunPlanCommand(std::string_view installDir, bool json, std::ostream& out, std::ostream& err);

}  // namespace VnListCheck
