/*
 * Predicts an uninstall step by step by playing it on in-memory records of files, registry keys
 * and environment values. MakePlan checks the folder and reads install.lst, then a Simulation
 * walks the lines in a first pass and in a companion or final pass, each line going through Undo
 * to the method for its kind. The passes share the same records, so a later step sees what an
 * earlier one took away. Once a pass completes, Close decides about the installation folder, and
 * CollectItems reports at the very end what would still be there.
 */
#include "checker/plan.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "base/install_line.h"
#include "base/install_list_text.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "checker/list_checker.h"
#include "checker/path_key.h"
#include "checker/plan_state.h"
#include "platform/unique_handle.h"
#include "platform/windows.h"
#include "utils/environment_key.h"
#include "utils/folder_listing.h"
#include "utils/installed_files.h"
#include "utils/path_list.h"
#include "utils/utils.h"

namespace VnCheck {

namespace {

using platform::DWORD;
using VnUtils::InstallLine;
using VnUtils::LineKind;

const char* Scope(bool machine) { return machine ? "machine" : "user"; }

using Error = VnUtils::Utils::Error;

// The failure box the user would read for error, quoted.
std::string Box(const Error& error) { return "\"" + error.Message() + "\""; }

// --- The list --------------------------------------------------------------

struct ListedLine {
  // Empty lines are not stored, so a position in the vector is not the line number; steps and
  // failures report this number instead.
  std::size_t number;
  std::string text;
};

// Reads the list as the uninstaller does, keeping each line's number.
Plan::List ReadList(const std::string& path, std::vector<ListedLine>& lines) {
  const auto read = VnUtils::ReadInstallList(path, [&](const VnUtils::ListLine& line) {
    if (!line.text.empty()) lines.push_back({line.number, std::string(line.text)});
  });
  if (read) return Plan::List::Read;
  // Only NotFound counts as a missing list, with which the plan still goes on; any other error
  // becomes Unreadable, on which MakePlan stops.
  return read.error() == VnUtils::InstalledFiles::LoadError::NotFound ? Plan::List::Missing
                                                                      : Plan::List::Unreadable;
}

// --- The uninstall, simulated -------------------------------------------------

struct StepResult {
  Outcome outcome = Outcome::AlreadyGone;
  std::string kind;
  std::string item;
  std::string reason;
  // Walk gathers this flag over a pass, and Close turns it into the broadcast entry of the plan.
  bool environmentChanged = false;
};

// Plays the uninstall once and writes the outcome into the caller's Plan, which it holds by
// reference and which must outlive it. Run uses up the records: what a pass removes stays removed
// for the passes after it, for Close and for CollectItems.
class Simulation {
 public:
  Simulation(Plan& plan, std::vector<ListedLine> lines)
      : plan_(plan),
        lines_(std::move(lines)),
        listPath_(VnUtils::InstallListPath(plan.installDir)) {}

  void Run();

 private:
  // HandedOver still means that the pass went through the whole list for its user lines. NoList
  // means the list was gone before the pass began, which Run accepts as complete but without the
  // closing steps.
  enum class PassEnd { Completed, HandedOver, Failed, NoList };

  PassEnd Walk(PlanPass pass);
  StepResult Undo(const InstallLine& line, PlanPass pass, bool mayHandOver);
  StepResult File(const std::string& path);
  StepResult Folder(const std::string& path);
  StepResult Key(bool machine, std::string_view subKey, PlanPass pass, bool mayHandOver);
  StepResult PathEntry(bool machine, std::string_view entry, PlanPass pass, bool mayHandOver);
  StepResult Variable(bool machine, std::string_view name, PlanPass pass, bool mayHandOver);
  StepResult MachineEnvironmentRefused(StepResult result, std::string_view what, bool mayHandOver);
  void CompanionKeys();
  void Close(bool withClosingSteps);
  void Prune(Files::Node& folder, bool removeFolder);
  std::optional<std::string> WhatKeeps(Files::Node& folder);
  void CollectItems();

  Plan& plan_;
  std::vector<ListedLine> lines_;
  std::string listPath_;
  Files files_;
  Keys keys_;
  Environment environment_;
  // Plain paths of the folders Prune removed, for CollectItems. The texts in the plan's own pruned
  // list cannot serve for that, as those for links carry a remark.
  std::vector<std::string> prunedFolders_;
  bool environmentChanged_ = false;
  // The line at which the first pass failed or handed over, empty when it did neither. The walk
  // goes from high numbers to low, so the lines it reached are those with this number or a higher
  // one.
  std::optional<std::size_t> firstPassStoppedAt_;
  bool firstPassFailed_ = false;
};

// A hand-over leads to the companion's key removal and then its pass; any other end of the first
// pass, failure included, leads to the final pass. The last pass alone decides whether the
// uninstall completes.
void Simulation::Run() {
  PassEnd first = Walk(PlanPass::First);
  PassEnd last = PassEnd::Failed;
  if (first == PassEnd::HandedOver) {
    CompanionKeys();
    last = Walk(PlanPass::Companion);
  } else {
    last = Walk(PlanPass::Final);
  }
  plan_.completes = last == PassEnd::Completed || last == PassEnd::NoList;
  if (plan_.completes) {
    Close(last == PassEnd::Completed);
  } else {
    plan_.folderReason = "the uninstall stops before it decides about the installation folder";
  }
  // The worker's last word on the folder: removed when empty by now.
  Files::Node& folder = files_.At(plan_.installDir);
  // One that cannot be listed is not known to be empty; a link in its place
  // is the user's and stays.
  if (plan_.folder == Plan::Folder::Full && folder.present && folder.IsFolder() &&
      !folder.IsLink() && !folder.unreadable && files_.FirstPresent(folder) == nullptr) {
    files_.Remove(folder);
    if (plan_.folderFate != Plan::FolderFate::Deleted) {
      plan_.folderFate = Plan::FolderFate::Deleted;
      plan_.folderReason = "it is empty at the end, and the worker removes it";
    }
  }
  // This has to come last, because it reads the records as the state after the uninstall, the
  // folder's removal included.
  CollectItems();
}

// Takes the lines from last to first, so a folder listed ahead of its files is reached after them
// and may be empty by then. Each line is parsed, left out if this pass does not handle it, undone
// on the records and noted as a step. The first failure ends the pass at once, while a hand-over
// lets it run on.
Simulation::PassEnd Simulation::Walk(PlanPass pass) {
  const bool firstPass = pass == PlanPass::First;
  // The worker's final pass takes up the user entries that a failed first
  // pass left; after a hand-over the first pass has done them all.
  const bool includeUsers = firstPass || (pass == PlanPass::Final && firstPassFailed_);
  // Each pass reads the list anew; a first pass that deleted it leaves the
  // later ones nothing to walk.
  if (!files_.At(listPath_).present) return PassEnd::NoList;
  bool changed = false;
  bool handedOver = false;
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const std::optional<InstallLine> parsed = VnUtils::ParseListedLine(it->text);
    PlanStep step{.pass = pass, .line = it->number, .text = Shown(it->text)};
    if (!parsed) {
      // No pass can do anything with such a line, so it is noted once, in the first pass, and not
      // repeated.
      if (firstPass) {
        step.kind = "line";
        step.outcome = Outcome::Skipped;
        step.reason = "holds a NUL before its end: it names no item and is skipped";
        plan_.steps.push_back(std::move(step));
      }
      continue;
    }
    const InstallLine& line = *parsed;
    // User lines depend only on includeUsers, so they go on after a hand-over; the others stop
    // there for this pass.
    if (line.user ? !includeUsers : handedOver) continue;
    // Only in the first pass, and only for a line not marked user, can a refusal become a
    // hand-over; elsewhere the same refusal is a failure.
    StepResult result = Undo(line, pass, firstPass && !line.user);
    step.kind = std::move(result.kind);
    step.item = std::move(result.item);
    step.outcome = result.outcome;
    step.reason = std::move(result.reason);
    // A later pass finds the first pass's work done: of the lines the first
    // pass reached, it shows only what it still changes.
    const bool reachedBefore =
        !firstPass && (!firstPassStoppedAt_ || it->number >= *firstPassStoppedAt_ || line.user);
    const bool shown = !reachedBefore || step.outcome == Outcome::Removes ||
                       step.outcome == Outcome::Fails || step.outcome == Outcome::HandsOver;
    if (shown) plan_.steps.push_back(std::move(step));
    if (result.outcome == Outcome::HandsOver) {
      // The rest is the companion's, but for the user entries, which this
      // pass still does.
      plan_.handOverLine = it->number;
      firstPassStoppedAt_ = it->number;
      handedOver = true;
      continue;
    }
    if (result.outcome == Outcome::Fails) {
      // A failure in the first pass is not yet the plan's failure: Run goes on to the final pass,
      // which tries the lines again, user lines included. Only a failure there or in the
      // companion's pass is reported as the one that stops the uninstall.
      if (firstPass) {
        firstPassStoppedAt_ = it->number;
        firstPassFailed_ = true;
      } else {
        plan_.failureLine = it->number;
        // A failing step is always shown, so the last step in the plan is this one. The local step
        // has been moved from and no longer holds the reason.
        plan_.failure = plan_.steps.back().reason;
      }
      // Changes made before the failing line still count, as a later pass that completes finds
      // those entries gone and may not flag them itself.
      environmentChanged_ = environmentChanged_ || changed;
      return PassEnd::Failed;
    }
    changed = changed || result.environmentChanged;
  }
  environmentChanged_ = environmentChanged_ || changed;
  return handedOver ? PassEnd::HandedOver : PassEnd::Completed;
}

// Sends a line to the method for its kind. File and folder lines are first resolved against the
// installation folder, and the resolved path alone is asked whether it names a directory, so File
// and Folder must each cope with finding the other type on disk.
StepResult Simulation::Undo(const InstallLine& line, PlanPass pass, bool mayHandOver) {
  switch (line.kind) {
    case LineKind::MachinePath:
    case LineKind::UserPath:
      return PathEntry(line.kind == LineKind::MachinePath, line.rest, pass, mayHandOver);
    case LineKind::MachineVariable:
    case LineKind::UserVariable:
      return Variable(line.kind == LineKind::MachineVariable, line.rest, pass, mayHandOver);
    case LineKind::MachineKey:
    case LineKind::UserKey:
      return Key(line.kind == LineKind::MachineKey, line.rest, pass, mayHandOver);
    case LineKind::FileOrDirectory: {
      const std::string path = VnUtils::ResolveInstallPath(plan_.installDir, line.rest);
      // The list's own record has to stay present here: Walk tests it at the start of each pass,
      // and with it gone the next pass would end as NoList and the closing steps would be left
      // out.
      if (VnUtils::NamesInstallList(plan_.installDir, path)) {
        return StepResult{.outcome = Outcome::Skipped,
                          .kind = "file",
                          .item = path,
                          .reason =
                              "names install.lst itself: counted as done; the list goes "
                              "only after a final pass has walked it all"};
      }
      return VnUtils::NamesDirectory(path) ? Folder(path) : File(path);
    }
  }
  return {};
}

// Tests in the order absent, folder, read-only, and changes the record only when none of them
// applies. An absent file is no failure and the walk goes on; the two refusals end the pass.
StepResult Simulation::File(const std::string& path) {
  StepResult result{.kind = "file", .item = path};
  Files::Node& node = files_.At(path);
  if (!node.present) {
    result.outcome = Outcome::AlreadyGone;
    result.reason = "not there";
  } else if (node.IsFolder()) {
    result.outcome = Outcome::Fails;
    result.reason =
        "it is a folder, which DeleteFileW refuses: after 101 attempts the uninstall "
        "stops with " +
        Box(Error::FailedToDeleteFile(path));
  } else if ((node.attributes & platform::kFileAttributeReadonly) != 0) {
    result.outcome = Outcome::Fails;
    result.reason =
        "it is read-only, which DeleteFileW refuses: after 101 attempts the "
        "uninstall stops with " +
        Box(Error::FailedToDeleteFile(path));
  } else {
    files_.Remove(node);
    result.outcome = Outcome::Removes;
    result.reason = "deleted";
  }
  return result;
}

StepResult Simulation::Folder(const std::string& path) {
  StepResult result{.kind = "folder", .item = path};
  Files::Node& node = files_.At(path);
  if (!node.present) {
    result.outcome = Outcome::AlreadyGone;
    result.reason = "not there";
    return result;
  }
  if (!node.IsFolder()) {
    result.outcome = Outcome::Fails;
    result.reason =
        "it is a file, which RemoveDirectoryW refuses: after 101 attempts the "
        "uninstall stops with " +
        Box(Error::FailedToRemoveDirectory(path));
    return result;
  }
  // Tested before the contents, since what shows up below a link belongs to its target and must
  // not keep the link. Records already known below it are marked gone too, as their paths led
  // through the link.
  if (node.IsLink()) {
    files_.RemoveWithContents(node);
    result.outcome = Outcome::Removes;
    result.reason = "a folder link: the link goes, whatever its target holds, and the target stays";
    return result;
  }
  // Keeps is no failure: the walk goes on, and Close may still remove this folder when it prunes.
  if (Files::Node* holds = files_.FirstPresent(node)) {
    result.outcome = Outcome::Keeps;
    result.reason = "kept: it still holds " + holds->path;
    return result;
  }
  // A listing that failed may have left entries out, so finding none present does not prove the
  // folder empty.
  if (node.unreadable) {
    result.outcome = Outcome::Keeps;
    result.reason = "kept: its entries cannot be listed, so it is taken to hold something";
    return result;
  }
  // Comes after the tests for contents, so a read-only folder that still holds something is kept
  // and only an empty one stops the uninstall.
  if ((node.attributes & platform::kFileAttributeReadonly) != 0) {
    result.outcome = Outcome::Fails;
    result.reason =
        "it is read-only, which RemoveDirectoryW refuses: after 101 attempts the "
        "uninstall stops with " +
        Box(Error::FailedToRemoveDirectory(path));
    return result;
  }
  files_.Remove(node);
  result.outcome = Outcome::Removes;
  result.reason = "empty by then: removed";
  return result;
}

// Collects the first reason that applies for refusing the deletion; with none, the key's record is
// removed. With a reason the record stays as it is, so the companion can still take the key later,
// and mayHandOver alone decides between a hand-over and a failure.
StepResult Simulation::Key(bool machine, std::string_view subKey, PlanPass pass, bool mayHandOver) {
  Keys::Node& node = keys_.At(machine, subKey);
  StepResult result{.kind = "key", .item = node.name};
  if (!node.present) {
    result.outcome = Outcome::AlreadyGone;
    result.reason = "not there";
    return result;
  }
  std::string refusal;
  // Tested before the pass is looked at, so the companion is refused a whole root as well.
  if (subKey.empty()) {
    refusal = "it names " + RootName(machine) + " itself, which is never deleted";
  } else if (machine && pass != PlanPass::Companion) {
    refusal = "it lies in HKEY_LOCAL_MACHINE, which needs administrator rights";
  } else if (node.openError != 0 && pass != PlanPass::Companion) {
    refusal = "it cannot even be opened for reading (code " + std::to_string(node.openError) + ")";
  } else if (const Keys::Node* subkey = Keys::FirstPresentSubkey(node)) {
    refusal = "it still has the subkey " + subkey->name + ", and RegDeleteKeyA deletes no subkeys";
  }
  if (refusal.empty()) {
    keys_.Remove(node);
    result.outcome = Outcome::Removes;
    result.reason = "deleted";
  } else if (mayHandOver) {
    result.outcome = Outcome::HandsOver;
    result.reason = "refused: " + refusal +
                    "; the first pass stops here and the elevation companion is asked to finish";
  } else {
    result.outcome = Outcome::Fails;
    result.reason = "refused: " + refusal + "; the uninstall stops with " +
                    Box(Error::FailedToDeleteRegistryKey(node.name));
  }
  return result;
}

// A standard user may not write the machine environment: a first pass hands
// that over like a key; any other pass stops.
StepResult Simulation::MachineEnvironmentRefused(StepResult result, std::string_view what,
                                                 bool mayHandOver) {
  // Variable sets this flag before it asks about rights, and a refused line has changed nothing.
  // Kind and item were filled in by the caller and are passed through.
  result.environmentChanged = false;
  result.outcome = mayHandOver ? Outcome::HandsOver : Outcome::Fails;
  result.reason =
      std::string(what) + " needs administrator rights, which a standard user's run lacks: " +
      (mayHandOver ? "the first pass hands the rest over to the elevation companion"
                   : "the uninstall stops with " + Box(Error::FailedToUpdateEnvironment()));
  return result;
}

StepResult Simulation::PathEntry(bool machine, std::string_view entry, PlanPass pass,
                                 bool mayHandOver) {
  StepResult result{.kind = "path-entry", .item = std::string(entry)};
  const std::string where = std::string(Scope(machine)) + " Path";
  if (machine && pass != PlanPass::Companion) {
    return MachineEnvironmentRefused(std::move(result), "the machine Path", mayHandOver);
  }
  // A reference into the simulated environment: writing the edited text back means that a second
  // line with the same entry finds it gone, and that CollectItems sees the final Path.
  std::optional<std::string>& value = environment_.Path(machine);
  // Without a readable Path the line fails, even though there is then no entry left to take out.
  if (!value) {
    result.outcome = Outcome::Fails;
    result.reason = "the " + where + " is missing or is no string: the uninstall stops with " +
                    Box(Error::FailedToUpdateEnvironment());
    return result;
  }
  if (auto edited = VnUtils::RemovePathSegment(*value, entry)) {
    *value = std::move(*edited);
    result.outcome = Outcome::Removes;
    result.reason = "present in the " + where + ": taken out";
    result.environmentChanged = true;
  } else {
    result.outcome = Outcome::AlreadyGone;
    result.reason = entry.find(';') != std::string_view::npos
                        ? "holds \";\", so it matches no single entry of the " + where +
                              ": nothing is taken out"
                        : "not in the " + where;
  }
  return result;
}

StepResult Simulation::Variable(bool machine, std::string_view name, PlanPass pass,
                                bool mayHandOver) {
  StepResult result{.kind = "variable", .item = std::string(name)};
  const std::string what = std::string(Scope(machine)) + " variable";
  // Returns before the change flag is set, so a line naming Path does not by itself cause a
  // broadcast.
  if (VnUtils::IsPathVariable(name)) {
    result.outcome = Outcome::Skipped;
    result.reason = "names the whole Path, which is never deleted: counted as done";
    return result;
  }
  // Handled at all, it counts as a change of the environment.
  result.environmentChanged = true;
  // Comes before the test for rights, so a machine line without a name is never handed over, yet
  // it keeps the change flag.
  if (name.empty()) {
    result.outcome = Outcome::AlreadyGone;
    result.reason = "an empty name names no variable: nothing to delete";
    return result;
  }
  if (machine && pass != PlanPass::Companion) {
    return MachineEnvironmentRefused(std::move(result), "a machine variable", mayHandOver);
  }
  // Has to come before Environment::Variable, which answers "not set" when the key is missing and
  // would make this failure look like a variable already gone.
  if (!environment_.KeyExists(machine)) {
    result.environmentChanged = false;
    result.outcome = Outcome::Fails;
    result.reason = "the " + what + "s' key is missing: the uninstall stops with " +
                    Box(Error::FailedToUpdateEnvironment());
    return result;
  }
  // A reference to the remembered state, so clearing it makes later lines and CollectItems see the
  // variable as deleted.
  bool& present = environment_.Variable(machine, name);
  if (present) {
    present = false;
    result.outcome = Outcome::Removes;
    result.reason = "set as a " + what + ": deleted";
  } else {
    result.outcome = Outcome::AlreadyGone;
    result.reason = "not set as a " + what;
  }
  return result;
}

// The companion finishes with administrator rights: the listed keys go with
// their subkeys, then its final pass.
void Simulation::CompanionKeys() {
  if (!files_.At(listPath_).present) return;
  for (const ListedLine& listed : lines_) {
    // User entries are the worker's: the companion may run as another account.
    const std::optional<InstallLine> line = VnUtils::ParseListedLine(listed.text);
    if (!line || line->user) continue;
    // The kind names the registry root and the user flag says who undoes the line, so a UserKey
    // line without that flag is handled here as well.
    if (line->kind != LineKind::MachineKey && line->kind != LineKind::UserKey) continue;
    // An empty name means the root itself. It is left for the companion's pass, where Key refuses
    // it and the uninstall fails.
    if (line->rest.empty()) continue;
    Keys::Node& node = keys_.At(line->kind == LineKind::MachineKey, line->rest);
    // A listed key below one removed earlier in this loop is gone with it and gets no step of its
    // own.
    if (!node.present) continue;
    keys_.RemoveWithSubkeys(node);
    plan_.steps.push_back(PlanStep{.pass = PlanPass::Companion,
                                   .line = listed.number,
                                   .text = Shown(listed.text),
                                   .kind = "key",
                                   .item = node.name,
                                   .outcome = Outcome::Removes,
                                   .reason = "deleted with its subkeys"});
  }
}

// Decides the fate of the installation folder after a pass that completed or found no list.
// Without the closing steps there is no broadcast, no removal of the list and no pruning, but the
// folder is still judged by what it holds.
void Simulation::Close(bool withClosingSteps) {
  plan_.closing = withClosingSteps;
  if (withClosingSteps) {
    if (environmentChanged_) {
      plan_.broadcast = "a Path entry was taken out or a variable line was handled";
    }
    // The list goes before the folder is judged, so that WhatKeeps cannot come upon it as a file
    // left behind.
    Files::Node& list = files_.At(listPath_);
    if (list.present) files_.Remove(list);
  }
  // This test stands after the broadcast and the list's removal, so a root folder gets those two
  // steps and only the folder work is left out.
  if (plan_.folder == Plan::Folder::Root) {
    plan_.folderFate = Plan::FolderFate::Untouched;
    plan_.folderReason =
        "the installation folder is a root: no pruning, no configuration-file "
        "test and no deletion";
    return;
  }
  Files::Node& folder = files_.At(plan_.installDir);
  // False spares the installation folder itself: only its subfolders are pruned, and WhatKeeps
  // then decides about the whole.
  if (withClosingSteps) Prune(folder, false);
  if (auto keeps = WhatKeeps(folder)) {
    plan_.folderFate = Plan::FolderFate::Kept;
    plan_.folderReason = *keeps;
    return;
  }
  plan_.folderFate = Plan::FolderFate::Deleted;
  plan_.folderReason =
      folder.present ? "nothing but configuration files is left, so it goes whole" : "already gone";
  if (folder.present) files_.RemoveWithContents(folder);
}

// Works from the deepest folders upward, so a parent whose subfolders all go can be empty when its
// own turn comes. With "A\B" and nothing else in either, B is removed first and then A. Folders
// that are read-only or cannot be listed stay.
void Simulation::Prune(Files::Node& folder, bool removeFolder) {
  files_.List(folder);
  for (Files::Node* sub : folder.folders) {
    if (!sub->present) continue;
    if (sub->IsLink()) {
      files_.RemoveWithContents(*sub);
      plan_.pruned.push_back(sub->path + " (a folder link: the link only)");
    } else {
      Prune(*sub, true);
    }
  }
  if (!removeFolder || !folder.present || folder.unreadable ||
      (folder.attributes & platform::kFileAttributeReadonly) != 0) {
    return;
  }
  if (files_.FirstPresent(folder) == nullptr) {
    files_.Remove(folder);
    plan_.pruned.push_back(folder.path);
    prunedFolders_.push_back(folder.path);
  }
}

// The first thing that keeps the installation folder: a file that is no
// configuration file, a folder link (never followed), a folder that cannot
// be listed. A folder that is gone holds nothing.
std::optional<std::string> Simulation::WhatKeeps(Files::Node& folder) {
  if (!folder.present) return std::nullopt;
  files_.List(folder);
  // Tested ahead of the entries, because an incomplete listing could hide the very file that
  // should keep the folder.
  if (folder.unreadable) return folder.path + " cannot be listed";
  for (Files::Node* file : folder.files) {
    if (file->present && !VnUtils::IsConfigurationFile(file->path)) return file->path + " is left";
  }
  for (Files::Node* sub : folder.folders) {
    if (!sub->present) continue;
    if (sub->IsLink()) return sub->path + " is a folder link, which is never followed";
    // The search goes down through every subfolder that is no link, so configuration files at any
    // depth, and folders holding nothing else, do not keep the installation folder.
    if (auto keeps = WhatKeeps(*sub)) return keeps;
  }
  return std::nullopt;
}

// Builds the list of distinct items the lines name, each with whether it is still present after
// the simulation. Lines that name no single item, such as a Path entry with ";" or a variable
// without a name, are left out.
void Simulation::CollectItems() {
  std::unordered_set<std::string> seen;
  const auto add = [&](std::string kind, std::string scope, std::string item, bool present) {
    // The text by which duplicates are found. "C:\App\a.txt" and "c:/app/A.TXT" both give
    // "file||C:\APP\A.TXT", so the second is dropped and the first spelling is the one reported.
    std::string same = kind + '|' + scope + '|';
    if (kind == "file" || kind == "folder") {
      same += ComparablePath(item);
    } else {
      for (char c : item) same.push_back(VnUtils::AsciiUpper(c));
    }
    if (!seen.insert(std::move(same)).second) return;
    plan_.items.push_back({std::move(kind), std::move(scope), std::move(item), present});
  };
  for (const ListedLine& listed : lines_) {
    const std::optional<InstallLine> parsed = VnUtils::ParseListedLine(listed.text);
    if (!parsed) continue;
    const InstallLine& line = *parsed;
    const bool machine = line.kind == LineKind::MachinePath || line.kind == LineKind::MachineKey ||
                         line.kind == LineKind::MachineVariable;
    switch (line.kind) {
      case LineKind::FileOrDirectory: {
        const std::string path = VnUtils::ResolveInstallPath(plan_.installDir, line.rest);
        const std::string shown = WithoutTrailingSeparators(path);
        add(VnUtils::NamesDirectory(path) ? "folder" : "file", "", shown, files_.At(path).present);
        break;
      }
      case LineKind::MachineKey:
      case LineKind::UserKey: {
        const Keys::Node& node = keys_.At(machine, line.rest);
        add("key", "", node.name, node.present);
        break;
      }
      case LineKind::MachinePath:
      case LineKind::UserPath: {
        if (line.rest.find(';') != std::string_view::npos) break;  // names no one entry
        const std::optional<std::string>& value = environment_.Path(machine);
        // Uses the removal as a test: if it would still find the entry in the final Path, the
        // entry is present. The edited copy is thrown away.
        add("path-entry", Scope(machine), std::string(line.rest),
            value && VnUtils::RemovePathSegment(*value, line.rest).has_value());
        break;
      }
      case LineKind::MachineVariable:
      case LineKind::UserVariable:
        if (line.rest.empty()) break;
        add("variable", Scope(machine), std::string(line.rest),
            environment_.Variable(machine, line.rest));
        break;
    }
  }
  // Added after the listed items, so a pruned folder that also has a line of its own is dropped
  // here as a duplicate.
  for (const std::string& pruned : prunedFolders_) add("folder", "", pruned, false);
  if (plan_.folder != Plan::Folder::NotFull) {
    add("installation-folder", "", plan_.installDir, files_.At(plan_.installDir).present);
  }
}

}  // namespace

// Returns early in the two cases where no line may be acted on: a folder that is not a full path,
// which the lines could not be resolved against, and a list that cannot be read. A root folder
// goes through the walk like any other and is treated differently only in Close.
Plan MakePlan(std::string_view installDir) {
  Plan plan;
  plan.installDir = std::string(installDir);
  if (!VnUtils::IsFullPath(installDir)) {
    plan.folder = Plan::Folder::NotFull;
    plan.failure = "the installation folder is not a full path: the worker touches nothing";
    return plan;
  }
  if (VnUtils::IsRootFolder(installDir)) plan.folder = Plan::Folder::Root;

  std::vector<ListedLine> lines;
  plan.list = ReadList(VnUtils::InstallListPath(plan.installDir), lines);
  // Taken before the lines are moved into the Simulation; empty lines are not in this count.
  plan.lines = lines.size();
  if (plan.list == Plan::List::Unreadable) {
    // Never taken for a shorter list: both passes stop before any line.
    plan.failure =
        "install.lst cannot be read to its end: the uninstall stops and reports it, "
        "and nothing is removed";
    plan.folderReason = "the uninstall stops before it decides about the installation folder";
    return plan;
  }
  // A missing list comes here too: with the file not there, Walk ends as NoList and Close still
  // decides about the folder.
  Simulation(plan, std::move(lines)).Run();
  return plan;
}

}  // namespace VnCheck
