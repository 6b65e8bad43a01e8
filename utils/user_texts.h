// What the user reads: the captions and texts of the uninstaller's boxes, in
// one place. A user's screen, every tool that finds a box by its caption, and
// the dry run that quotes them depend on them. The failure report of an
// uninstall step is Utils::Error::Message (utils/error.cpp), built from these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VnUtils {

inline constexpr std::string_view kProductName = "Vorn Development Tools";

inline constexpr const char* kConfirmCaption = "UNINSTALL VORN?";
inline constexpr const char* kCompletedCaption = "UNINSTALL COMPLETED";
// Every failure box, the launcher's and the uninstall's report alike.
inline constexpr const char* kFailureCaption = "UNINSTALL FAILED";

inline std::string ConfirmText() {
  return "Are you sure you want to uninstall " + std::string(kProductName) + "?";
}
inline std::string CompletedText() { return std::string(kProductName) + " have been uninstalled."; }
// A failed step that names no file or folder.
inline std::string GenericFailureText() {
  return "Failed to uninstall " + std::string(kProductName);
}

// Added to a failed file's report, after a blank line, for the programs
// that hold the file: the heading, one line per program (at most
// kHoldersShown), then how many more there are.
inline constexpr std::string_view kHoldersHeading = "The file is in use by:";
inline constexpr std::size_t kHoldersShown = 5;
inline std::string HolderLine(std::string_view name, std::uint32_t processId) {
  return std::string(name) + " (PID " + std::to_string(processId) + ")";
}
inline std::string MoreHoldersLine(std::size_t more) {
  return "and " + std::to_string(more) + " more";
}

// The launcher's failures, and the worker's when its argument is no folder.
inline constexpr const char* kNoInstallationFolderText = "Failed to find the installation folder";
inline constexpr const char* kNoTempFolderText = "Failed to create temp directory";
inline constexpr const char* kCopyFailedText = "Failed to copy exe to temp directory";
inline constexpr const char* kCompanionCopyFailedText =
    "Failed to copy elevated exe to temp directory";
inline constexpr const char* kStartFailedText = "Failed to execute temp exe";

}  // namespace VnUtils
