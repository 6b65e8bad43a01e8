// Views of the in-memory Windows (host build): the source is the world as it
// was when the view began, set aside until the view ends and read only
// through the copies below.
#include <utility>

#include "platform/fake/world.h"

namespace platform::fake {

namespace {

std::optional<World>& SetAside() {
  static std::optional<World> world;
  return world;
}

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
  if (folder.empty()) return std::u16string(name);
  return std::u16string(folder) + u"\\" + std::u16string(name);
}

// What a program sees of a node: not who holds it open, nor what runs from
// it (the dry run's machine cannot tell either).
std::shared_ptr<Node> Seen(const std::shared_ptr<Node>& source, std::u16string path) {
  auto node = std::make_shared<Node>();
  node->name = source->name;
  node->shortName = source->shortName;
  node->directory = source->directory;
  node->attributes = source->attributes;
  node->data = source->data;
  node->linkTarget = source->linkTarget;
  node->deleteDenied = source->deleteDenied;
  node->rightsUnknown = source->rightsUnknown;
  node->origin = Origin{.path = std::move(path),
                        .source = source,
                        .listed = !source->directory || source->linkTarget.has_value(),
                        .contentsRead = true};
  return node;
}

// A key's refusals in the source stand for a standard user's, which the view
// has of its own (SetStandardUser) and lifts for the elevated companion.
std::unique_ptr<RegKey> Seen(const RegKey& source, const KeyOrigin& parent) {
  auto key = std::make_unique<RegKey>();
  key->name = source.name;
  key->origin =
      KeyOrigin{.machine = parent.machine,
                .path = parent.path.empty() ? source.name : parent.path + "\\" + source.name,
                .source = &source};
  return key;
}

}  // namespace

std::shared_ptr<Node> ReadChild(const Node& folder, std::u16string_view name) {
  const auto& source = folder.origin->source;
  if (!source) return nullptr;
  auto found = FindChild(*source, name);
  if (!found) return nullptr;
  return Seen(found, Join(folder.origin->path, found->name));
}

std::vector<std::shared_ptr<Node>> ReadListing(Node& folder) {
  std::vector<std::shared_ptr<Node>> entries;
  const auto& source = folder.origin->source;
  // As on a machine, a folder that cannot be listed is found out by listing it.
  if (source && source->listRefused) {
    folder.listRefused = true;
    return entries;
  }
  if (source) {
    for (const auto& [key, child] : source->children) {
      entries.push_back(Seen(child, Join(folder.origin->path, child->name)));
    }
  }
  return entries;
}

std::optional<std::string> ReadContents(const Node& file) {
  return file.origin->source ? file.origin->source->data : std::string();
}

std::unique_ptr<RegKey> ReadSubkey(const RegKey& key, std::string_view name) {
  const RegKey* source = key.origin->source;
  if (source == nullptr) return nullptr;
  auto it = source->subkeys.find(WindowsUppercase(name));
  if (it == source->subkeys.end()) return nullptr;
  return Seen(*it->second, *key.origin);
}

std::vector<std::unique_ptr<RegKey>> ReadSubkeys(const RegKey& key) {
  std::vector<std::unique_ptr<RegKey>> subkeys;
  if (const RegKey* source = key.origin->source) {
    for (const auto& [name, subkey] : source->subkeys) {
      subkeys.push_back(Seen(*subkey, *key.origin));
    }
  }
  return subkeys;
}

std::optional<RegValue> ReadValue(const RegKey& key, std::u16string_view name) {
  const RegKey* source = key.origin->source;
  if (source == nullptr) return std::nullopt;
  auto it = source->values.find(WindowsUppercase(name));
  if (it == source->values.end()) return std::nullopt;
  return it->second;
}

ScopedView::ScopedView() {
  std::optional<World>& aside = SetAside();
  aside.emplace(std::move(TheWorld()));
  World view;
  view.drives->directory = true;
  view.drives->attributes = kFileAttributeDirectory;
  view.drives->origin = Origin{.source = aside->drives};
  view.hklm.origin = KeyOrigin{.machine = true, .source = &aside->hklm};
  view.hkcu.origin = KeyOrigin{.machine = false, .source = &aside->hkcu};
  view.commandLine = aside->commandLine;
  view.modulePath = aside->modulePath;
  view.tempPath = aside->tempPath;
  view.systemDirectory = aside->systemDirectory;
  view.clock = aside->clock;
  view.standardUser = true;
  TheWorld() = std::move(view);
}

ScopedView::~ScopedView() {
  std::optional<World>& aside = SetAside();
  TheWorld() = std::move(*aside);
  aside.reset();
}

}  // namespace platform::fake
