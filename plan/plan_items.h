// What a line of the list names, as the pass resolves it, and whether that
// is there: asked through the boundary's reading calls, so a plan asks its
// view and a test the world.
#pragma once

#include <string>
#include <string_view>

#include "base/install_line.h"

namespace VnPlan {

// What a line names, as the pass takes it.
struct Named {
  std::string kind;   // "file", "folder", "key", "path-entry", "variable"
  std::string scope;  // "machine" or "user" for Path entries and variables
  std::string item;   // as shown
  bool machine = false;
  std::string target;  // the resolved path, the sub key, the entry, the variable's name
  // False for a line that names no item the uninstaller can place ("C:x.dll",
  // a key path that begins with a separator): the pass does it untouched.
  bool placed = true;
};

// What line names, resolved below installDir as the pass resolves it.
Named NameOf(std::string_view installDir, const VnBase::InstallLine& line);

// Whether a file or folder is at path now.
bool FileExists(const std::string& path);

// Whether named is there now: the file or folder, the key, the entry in the
// stored Path of its scope, the variable.
bool Present(const Named& named);

}  // namespace VnPlan
