// Reading the process command line into the argument list.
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

}  // namespace VnUninstall
