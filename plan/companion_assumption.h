// What the elevation companion is taken to do. It is another program of the
// product, not this one: the dry run assumes it, the stand-in built for the
// tests and the demo does it, and the in-memory Windows' model of it runs
// the same steps, so the assumption is written here once.
//
// Assumed: started with -uninstall="<folder>" and administrator rights, it
// deletes every key a line of the folder's install list names (not the
// user entries: it may run as another account), with its subkeys, then runs
// the final uninstall; it exits 0 on success, 2 on failure.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace VnPlan {

// The text the dry run states the assumption in.
inline constexpr std::string_view kCompanionAssumption =
    "the elevation companion, started with administrator rights, deletes the keys the list "
    "names (not the user entries, nor keys every program shares) with their subkeys, then runs "
    "a final pass; a standard user elevates with an administrator's password, so it may run as "
    "that account, and what HKCU:, USERPATH: and USERENV: lines it reaches change that account's "
    "profile, not the user's";

// The folder of a "-uninstall=<folder>" first argument (the quotes already
// taken off by the command-line split); empty when there is none.
std::string CompanionFolderArgument(const std::vector<std::string>& args);

// Finishes the uninstall of folder as assumed above; deleteKeyTree is given
// the index of the line among the list's non-empty lines, the root (true for
// HKLM) and the sub key path, never a whole root.
// Returns the exit code: 0 on success, 2 on failure, 87 without a folder.
int FinishUninstallAsCompanion(std::string_view folder,
                               const std::function<void(std::size_t index, bool machine,
                                                        const std::string& subKey)>& deleteKeyTree);

}  // namespace VnPlan
