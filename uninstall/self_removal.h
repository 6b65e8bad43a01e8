// Deleting the worker's own executable once the worker has ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VnUninstall {

struct RemovalCommand {
  std::string parameters;              // for CMD.EXE
  std::optional<std::string> workDir;  // its current directory; none: inherited
};

// The hidden command that waits a few seconds, deletes ownPath and removes
// ownFolder if it is empty by then. CMD.EXE expands %NAME% (and !NAME!)
// even inside double quotes, so a path holding "%" or "!" would let del and
// rmdir act on another path: such paths are named relative to the folder
// above ownFolder instead, and when even those names hold one, there is no
// command (the staged copy stays rather than risk another file).
std::optional<RemovalCommand> MakeRemovalCommand(std::string_view ownPath,
                                                 std::string_view ownFolder);

// Starts the command hidden, CMD.EXE named by its full path in the system
// folder, and does not wait. Failures are ignored; without the system folder
// nothing is started.
// Through the shell as a rule; a command with a working directory is started
// directly, since the shell would expand a "%" in that directory too.
void ScheduleSelfRemoval(std::string_view ownPath, std::string_view ownFolder);

}  // namespace VnUninstall
