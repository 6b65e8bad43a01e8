/*
 * Builds the command line that starts the worker and splits a command line back into arguments.
 * The two functions must agree on quoting: what WorkerCommandLine puts in quotes, SplitCommandLine
 * has to return as one argument. Both work on text alone and share no state.
 */
#include "uninstall/command_line.h"

namespace VnUninstall {

namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::size_t i = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    const auto close = commandLine.find('"', 1);
    // Without a closing quote the whole line counts as the program name, which leaves no
    // arguments.
    i = close == std::string_view::npos ? commandLine.size() : close + 1;
  } else {
    const auto space = commandLine.find(' ');
    i = space == std::string_view::npos ? commandLine.size() : space + 1;
  }
  while (i < commandLine.size() && commandLine[i] == ' ') ++i;

  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == '"') {
      quoted = !quoted;
      // A quote alone opens an argument, so "" yields an empty one instead of vanishing.
      inArgument = true;
    } else if (!quoted && IsWhitespace(c)) {
      if (inArgument) args.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

std::string WorkerCommandLine(std::string_view stagedPath, std::string_view installDir) {
  std::string line;
  // Unquoted, a staged path such as C:\My Temp\x.exe would be cut at its first space when read
  // back, and Temp\x.exe would become the first argument.
  const bool quote = stagedPath.find(' ') != std::string_view::npos &&
                     !stagedPath.starts_with('"') && !stagedPath.ends_with('"');
  if (quote) line += '"';
  line += stagedPath;
  if (quote) line += '"';
  line += " \"";
  line += installDir;
  line += '"';
  return line;
}

}  // namespace VnUninstall
