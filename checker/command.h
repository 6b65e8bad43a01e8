// vorn-list-check's command line, apart from the process: the program's main
// hands over its arguments and streams; tests call it directly.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace VnCheck {

// Runs vorn-list-check with args (UTF-8, the program's name left out):
//   [--install-dir DIR] [--against TREE] [--json] FILE   checks a list
//   --plan DIR [--json]                                  the dry run (Windows only)
// Findings, plans and help go to out; complaints about the arguments or the
// files to err. Returns the exit code: for a check 0, 1 with warnings, 2 with
// errors; 2 for bad arguments or a file or tree that cannot be read.
int RunListCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace VnCheck
