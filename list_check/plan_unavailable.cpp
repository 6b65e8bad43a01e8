/*
 * Answers --plan in programs built without the dry run: a message on err, nothing on out, exit
 * code 2.
 */
#include "list_check/plan_command.h"

namespace VnListCheck {

int RunPlanCommand(std::string_view /*installDir*/, bool /*json*/, std::ostream& /*out*/,
                   std::ostream& err) {
  err << "vorn-list-check: --plan needs the Windows program vorn-list-check.exe: it runs the "
         "uninstaller on a read-only view of that machine's files, registry and environment\n";
  return 2;
}

}  // namespace VnListCheck
