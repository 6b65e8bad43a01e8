// The assumed elevation companion (plan/companion_assumption.h) as the
// in-memory Windows runs it: for the dry run, and for the host tests and
// fuzz targets that need a companion.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/fake/fake_windows.h"

namespace VnPlan {

struct CompanionHooks {
  // Called with false as it starts (administrator rights) and true as it
  // ends, so a caller can lift what it refuses a standard user.
  std::function<void(bool standard)> rights;
  // Each key tree it deletes: the line's index among the list's non-empty
  // lines, the root, the sub key, and whether there was such a key.
  std::function<void(std::size_t index, bool machine, const std::string& subKey, bool deleted)>
      keyTree;
};

// A launch handler: starts of VornInstallElevated.exe with
// -uninstall="<folder>" finish that uninstall as assumed, with the fake's
// standard-user refusals lifted while it runs, and exit with its code; every
// other start exits with 0.
platform::fake::LaunchHandler AssumedCompanion(CompanionHooks hooks = {});

}  // namespace VnPlan
