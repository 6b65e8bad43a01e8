// The in-memory Windows' files and registry at one moment, for comparing the
// world before and after an uninstall.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_windows.h"

namespace vorn_fuzz {

struct FileState {
  std::shared_ptr<platform::fake::Node> node;  // kept alive: its address names it
  bool directory = false;
  platform::DWORD attributes = 0;
  std::string data;
  std::optional<std::u16string> linkTarget;
};

struct Snapshot {
  // Every file, folder and link entry by its physical place: the root ("C:",
  // "\\SERVER\SHARE"), then the upper-cased names, "\" between; never
  // through a link.
  std::map<std::string, FileState> files;
  std::map<const platform::fake::Node*, std::string> where;
  // Every key ("HKLM\SOFTWARE\VORN", upper-cased) with its values by
  // upper-cased name.
  std::map<std::string, std::map<std::string, platform::fake::RegValue>> keys;
};

// The roots every world of the target has.
const std::vector<std::u16string>& Roots();

Snapshot Take();

// The physical place of what path names (links followed along the way, not at
// its end), in the snapshot's spelling; nothing when it names nothing there.
std::optional<std::string> PlaceOf(const Snapshot& snapshot, std::string_view path);

// Every key and value the same, byte for byte.
bool SameRegistry(const Snapshot& a, const Snapshot& b);
// Every file, folder and link the same: the same nodes, kinds, attributes,
// contents and targets.
bool SameFiles(const Snapshot& a, const Snapshot& b);

// The machine or user environment key's name in a snapshot.
std::string EnvironmentKey(bool machine);

}  // namespace vorn_fuzz
