#include "base/shared_keys.h"

#include "base/windows_case.h"

namespace VnBase {

namespace {

// Keys Windows documents as written into by every program that installs:
// file types and COM classes (Classes), default programs (Clients,
// RegisteredApplications), policies, the 32-bit view, the uninstall
// entries, App Paths and the Run keys, and Windows' own configuration and
// services. The list is short on purpose: a key below these that a product
// made is its own.
constexpr std::string_view kSharedKeys[] = {
    "SOFTWARE\\CLASSES",
    "SOFTWARE\\CLIENTS",
    "SOFTWARE\\MICROSOFT",
    "SOFTWARE\\POLICIES",
    "SOFTWARE\\REGISTEREDAPPLICATIONS",
    "SOFTWARE\\WOW6432NODE",
    "SOFTWARE\\MICROSOFT\\WINDOWS",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL",
    "SOFTWARE\\MICROSOFT\\WINDOWS NT",
    "SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION",
    "SYSTEM\\CURRENTCONTROLSET",
    "SYSTEM\\CURRENTCONTROLSET\\CONTROL",
    "SYSTEM\\CURRENTCONTROLSET\\CONTROL\\SESSION MANAGER",
    "SYSTEM\\CURRENTCONTROLSET\\CONTROL\\SESSION MANAGER\\ENVIRONMENT",
    "SYSTEM\\CURRENTCONTROLSET\\SERVICES",
};

constexpr std::string_view kWow64Node = "SOFTWARE\\WOW6432NODE\\";

}  // namespace

bool IsSharedKey(std::string_view subKey) {
  std::string upper = WindowsUppercase(subKey);
  // The 32-bit view repeats "Software" below it: its shared keys are the
  // same ones.
  if (upper.starts_with(kWow64Node)) upper = "SOFTWARE\\" + upper.substr(kWow64Node.size());
  if (upper.find('\\') == std::string::npos) return true;  // the root, or one of its own
  for (const std::string_view shared : kSharedKeys) {
    if (upper == shared) return true;
  }
  return false;
}

}  // namespace VnBase
