// Helpers for the tests that only run under Wine.
#pragma once

#include <string>

namespace vorn_test {

// The built uninstaller, from VORN_UNINSTALL_EXE (a Unix path, reached
// through Wine's Z: drive); empty when unset.
std::wstring UninstallerPath();

}  // namespace vorn_test
