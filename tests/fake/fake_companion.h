// The elevation companion as the fake tests take it to behave: the stand-in's
// own steps (tests/companion/companion_steps.h) run in the in-memory Windows,
// with administrator rights: the keys the list names go with their subkeys
// (user entries are the worker's: it may run as another account), then the
// final uninstall.
#pragma once

#include <functional>

#include "platform/fake/fake_windows.h"

namespace vorn_test {

// A launch handler: starts of VornInstallElevated.exe with
// -uninstall="<folder>" run the companion above and exit with 0 when its
// uninstall succeeded, 2 otherwise; every other start exits with 0.
// standardUser(false) is called while it runs and standardUser(true) after,
// so a test can lift what it refuses a standard user.
platform::fake::LaunchHandler FakeCompanion(std::function<void(bool standard)> standardUser = {});

// Sets FakeCompanion(standardUser) as the fake's launch handler.
void UseFakeCompanion(std::function<void(bool standard)> standardUser = {});

}  // namespace vorn_test
