// What the stand-in elevation companion does, in one place for the program
// (companion.cpp, under Wine) and for the in-memory Windows' model of it
// (fake_companion.h: host tests and fuzz targets).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_companion {

// The folder of a "-uninstall=<folder>" first argument (the quotes already
// taken off by the command-line split); empty when there is none.
std::string FolderArgument(const std::vector<std::string>& args);

// Finishes the uninstall of folder the way an elevated program would: every
// key a line of its install list names goes with its subkeys (deleteKeyTree,
// given the root, true for HKLM, and the sub key path; never a whole root),
// then the final uninstall runs. Returns the exit code: 0 on success, 2 on
// failure, 87 without a folder.
int FinishUninstall(
    std::string_view folder,
    const std::function<void(bool machine, const std::string& subKey)>& deleteKeyTree);

}  // namespace vorn_companion
