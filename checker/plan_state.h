// What the dry run knows of the machine: files and folders, registry keys
// and the stored environment, each asked of Windows once, read-only, the
// first time a line names it, then changed only in memory as the passes
// would change them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/windows.h"

namespace VnCheck {

using platform::DWORD;

platform::HKEY Root(bool machine);
std::string RootName(bool machine);
// path without the separators that end it, unless they are its root's.
std::string WithoutTrailingSeparators(std::string_view path);

// --- Files and folders, as the passes would leave them ---------------------

class Files {
 public:
  struct Node {
    std::string key;
    std::string path;  // as first named, without trailing separators
    DWORD attributes = 0;
    bool present = false;
    bool listed = false;
    bool unreadable = false;   // there, but cannot be listed
    std::vector<Node*> files;  // in listing order
    std::vector<Node*> folders;

    [[nodiscard]] bool IsFolder() const {
      return (attributes & platform::kFileAttributeDirectory) != 0;
    }
    [[nodiscard]] bool IsLink() const {
      return (attributes & platform::kFileAttributeReparsePoint) != 0;
    }
  };

  // The node for path, asking the machine the first time it is named.
  Node& At(std::string_view path);

  // Lists a folder's entries once; those not named before come in as present.
  void List(Node& folder);

  // The first entry still in folder (files first), if any.
  Node* FirstPresent(Node& folder) {
    List(folder);
    for (Node* child : folder.files) {
      if (child->present) return child;
    }
    for (Node* child : folder.folders) {
      if (child->present) return child;
    }
    return nullptr;
  }

  // The item goes. A file or an empty folder goes alone; a link or a whole
  // tree takes what lies below it along (a walk over every node, so kept for
  // those few).
  void Remove(Node& node) { node.present = false; }
  void RemoveWithContents(Node& node);

 private:
  // Node-based: references stay valid as nodes are added.
  std::unordered_map<std::string, Node> nodes_;
};

// --- Registry keys -----------------------------------------------------------

class Keys {
 public:
  struct Node {
    std::string key;
    std::string name;    // the full name, root included
    std::string subKey;  // what RegOpenKeyExA is given
    bool present = false;
    platform::LONG openError = 0;  // other than "not there": it cannot be looked into
    bool listed = false;
    std::vector<Node*> subkeys;
  };

  Node& At(bool machine, std::string_view subKey);

  static Node* FirstPresentSubkey(const Node& node) {
    for (Node* subkey : node.subkeys) {
      if (subkey->present) return subkey;
    }
    return nullptr;
  }

  void Remove(Node& node) { node.present = false; }
  // With its subkeys, as an elevated program removes a key.
  void RemoveWithSubkeys(Node& node);

 private:
  std::unordered_map<std::string, Node> nodes_;
};

// --- The stored environment --------------------------------------------------

class Environment {
 public:
  // The scope's "Path" as the PATH edit reads it: nothing when the key or
  // the value is missing or the value is no string.
  std::optional<std::string>& Path(bool machine) {
    Scope& scope = scopes_[machine ? 1 : 0];
    if (!scope.pathRead) {
      scope.pathRead = true;
      scope.path = ReadPath(machine);
    }
    return scope.path;
  }

  bool KeyExists(bool machine);

  // Whether the variable is set, by the bytes of its name as the deletion
  // takes them; a value that cannot be asked about counts as set.
  bool& Variable(bool machine, std::string_view name);

 private:
  struct Scope {
    bool pathRead = false;
    std::optional<std::string> path;
    std::unordered_map<std::string, bool> variables;
  };

  static std::optional<std::string> ReadPath(bool machine);

  std::array<Scope, 2> scopes_;
};

}  // namespace VnCheck
