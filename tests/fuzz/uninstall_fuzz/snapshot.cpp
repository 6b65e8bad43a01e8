/*
 * Flattens the in-memory Windows' folders and registry into maps keyed by full place, so that two
 * moments can be compared entry by entry. Take walks the roots and both hives, and the two
 * comparisons work on its results alone. PlaceOf goes back to the live world to resolve a path,
 * then looks up the node it found by address, so its answer depends on the world at the time of
 * the call.
 */
#include "tests/fuzz/uninstall_fuzz/snapshot.h"

#include "base/text.h"
#include "base/windows_path.h"

namespace vorn_fuzz {

namespace {

namespace fake = platform::fake;

// Data and attributes are copied because the node itself stays shared with the world, and a later
// change would show through it.
void Walk(const fake::Node& folder, const std::string& place, Snapshot& out) {
  for (const auto& [name, child] : folder.children) {
    const std::string childPlace = place + "\\" + VnBase::Utf16ToUtf8(name);
    out.files[childPlace] = FileState{.node = child,
                                      .directory = child->directory,
                                      .attributes = child->attributes,
                                      .data = child->data,
                                      .linkTarget = child->linkTarget};
    out.where[child.get()] = childPlace;
    // A link is recorded but not entered, so one that points at a folder above it cannot make the
    // walk endless.
    if (child->directory && !child->linkTarget) Walk(*child, childPlace, out);
  }
}

void WalkKey(const fake::RegKey& key, const std::string& place, Snapshot& out) {
  // The look-up creates the entry even for a key without values, so an empty key still counts in
  // SameRegistry.
  auto& values = out.keys[place];
  for (const auto& [name, value] : key.values) values[VnBase::Utf16ToUtf8(name)] = value;
  for (const auto& [name, sub] : key.subkeys) WalkKey(*sub, place + "\\" + name, out);
}

}  // namespace

const std::vector<std::u16string>& Roots() {
  static const std::vector<std::u16string> kRoots = {u"C:", u"D:", u"\\\\server\\share",
                                                     u"\\\\server\\other"};
  return kRoots;
}

Snapshot Take() {
  Snapshot out;
  for (const std::u16string& root : Roots()) {
    const fake::Node* node = fake::Find(root + u"\\");
    if (node == nullptr) continue;
    const std::string place = VnBase::AsciiUppercase(VnBase::Utf16ToUtf8(root));
    // A root goes into where but not into files: PlaceOf can name it, while SameFiles does not
    // compare it.
    out.where[node] = place;
    Walk(*node, place, out);
  }
  WalkKey(*fake::FindKey(platform::kHkeyLocalMachine, ""), "HKLM", out);
  WalkKey(*fake::FindKey(platform::kHkeyCurrentUser, ""), "HKCU", out);
  return out;
}

std::optional<std::string> PlaceOf(const Snapshot& snapshot, std::string_view path) {
  // A box names the path as the list resolves it; a long one reaches
  // Windows in its extended form, and so must the look-up.
  const fake::Node* node = fake::Find(VnBase::ToWindowsPath(path));
  if (node == nullptr) return std::nullopt;
  auto it = snapshot.where.find(node);
  if (it == snapshot.where.end()) return std::nullopt;
  return it->second;
}

bool SameRegistry(const Snapshot& a, const Snapshot& b) {
  // With equal counts, finding all of a's keys in b proves that b has no extra ones.
  if (a.keys.size() != b.keys.size()) return false;
  for (const auto& [key, values] : a.keys) {
    const auto other = b.keys.find(key);
    if (other == b.keys.end() || other->second.size() != values.size()) return false;
    for (const auto& [name, value] : values) {
      const auto v = other->second.find(name);
      if (v == other->second.end() || v->second.type != value.type ||
          v->second.data != value.data) {
        return false;
      }
    }
  }
  return true;
}

bool SameFiles(const Snapshot& a, const Snapshot& b) {
  if (a.files.size() != b.files.size()) return false;
  for (const auto& [place, state] : a.files) {
    const auto other = b.files.find(place);
    // Comparing the node too makes a file deleted and recreated with the same content a
    // difference.
    if (other == b.files.end() || other->second.node != state.node ||
        other->second.directory != state.directory ||
        other->second.attributes != state.attributes || other->second.data != state.data ||
        other->second.linkTarget != state.linkTarget) {
      return false;
    }
  }
  return true;
}

std::string EnvironmentKey(bool machine) {
  return machine ? "HKLM\\SYSTEM\\CURRENTCONTROLSET\\CONTROL\\SESSION MANAGER\\ENVIRONMENT"
                 : "HKCU\\ENVIRONMENT";
}

}  // namespace vorn_fuzz
