// The path of the running executable.
#pragma once

#include <expected>
#include <string>

#include "base/failure.h"

namespace VnUninstall {

// The running executable's full path, however long; failure when Windows
// cannot give it whole.
std::expected<std::string, VnBase::Failure> OwnPath();

}  // namespace VnUninstall
