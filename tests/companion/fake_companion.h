// The stand-in elevation companion as the in-memory Windows runs it: a launch
// handler that, for a start of VornInstallElevated.exe with
// -uninstall="<folder>", does what the program does (companion_steps.h) with
// administrator rights, and lets every other start exit with 0.
#pragma once

#include <functional>

#include "platform/fake/fake_windows.h"

namespace vorn_companion {

// elevate(true) before the companion's work and elevate(false) after it: the
// test lifts and restores what a standard user may not do (denyDelete,
// denyWrite). Either may be empty.
platform::fake::LaunchHandler FakeCompanion(std::function<void(bool elevated)> elevate = {});

}  // namespace vorn_companion
