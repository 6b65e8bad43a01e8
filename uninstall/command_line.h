// The worker's command line: written by the launcher, read by the worker.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace VnUninstall {

// Drops the program name (up to the closing quote when it starts with one,
// else up to the first space, then every space after it) and splits the rest
// at runs of whitespace outside double quotes. Quotes toggle and are removed;
// nothing else is unescaped, so a backslash before the closing quote stays
// ("C:\" in quotes reads back as C:\). The launcher quotes the installation
// folder, which can hold no double quote, so it always reads back unchanged.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The staged program (in quotes when it holds a space and is not quoted
// already), a space, then installDir in quotes.
std::string WorkerCommandLine(std::string_view stagedPath, std::string_view installDir);

}  // namespace VnUninstall
