// The captions of the uninstaller's message boxes, in one place: a user's
// screen, and every tool that finds a box by its caption, depend on them.
#pragma once

namespace VnUtils {

inline constexpr const char* kConfirmCaption = "UNINSTALL VORN?";
inline constexpr const char* kCompletedCaption = "UNINSTALL COMPLETED";
// Every failure box, the launcher's and the uninstall's report alike.
inline constexpr const char* kFailureCaption = "UNINSTALL FAILED";

}  // namespace VnUtils
