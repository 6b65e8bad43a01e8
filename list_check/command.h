// vorn-list-check's command line, apart from the process: the program's main
// hands over its arguments and streams; tests call it directly.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace VnListCheck {

// Runs vorn-list-check with args (UTF-8, the program's name left out):
//   [--install-dir DIR] [--against TREE] [--format text|json|sarif|github]
//   [--ignore CODE[,CODE]]... [--fail-on error|warning|note] FILE
//                                            checks a list (--json: --format json)
//   --plan DIR [--json]                      the dry run (Windows only)
//   --rules [--format text|json], --version, --help
// Findings, plans, rules, the version and help go to out; complaints about
// the arguments or the files to err. Returns the exit code: for a check 2
// with errors, 1 with findings of the --fail-on level (warning by default)
// or above, else 0; 2 for bad arguments (an unknown code among them) or a
// file or tree that cannot be read.
int RunListCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace VnListCheck
