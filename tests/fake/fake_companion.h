// The elevation companion as the fake tests take it to behave, the way the
// stand-in (tests/companion) does on Windows: with administrator rights it
// deletes the keys the list names, with their subkeys (user entries are the
// worker's: it may run as another account), then runs the final uninstall.
#pragma once

#include <functional>

#include "platform/windows.h"

namespace vorn_test {

// Starts of VornInstallElevated.exe run the companion above and exit with 0
// when its uninstall succeeded, 2 otherwise; every other start exits with 0.
// standardUser(false) is called while it runs and standardUser(true) after,
// so a test can lift what it refuses a standard user.
void UseFakeCompanion(std::function<void(bool standard)> standardUser = {});

}  // namespace vorn_test
