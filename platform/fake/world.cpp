#include "platform/fake/world.h"

#include <algorithm>

#include "base/text.h"

namespace platform::fake {

namespace {

constexpr std::string_view kOpNames[] = {
#define VORN_FAKE_OPERATION(name) #name,
    VORN_FAKE_OPERATIONS(VORN_FAKE_OPERATION)
#undef VORN_FAKE_OPERATION
};
static_assert(std::size(kOpNames) == static_cast<std::size_t>(Op::Count));

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// One name as Win32 reads a plain path: a name that a separator follows
// loses a single trailing dot; the last name loses its trailing blanks and
// then, unless that leaves "." or "..", its trailing dots and blanks
// ("C:\App\.. " is "C:\"). The extended form "\\?\" is taken literally.
std::u16string Trimmed(std::u16string_view name, bool last) {
  if (!last) {
    if (name.size() >= 2 && name.back() == u'.' && name[name.size() - 2] != u'.') {
      name.remove_suffix(1);
    }
    return std::u16string(name);
  }
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  if (name == u"." || name == u"..") return std::u16string(name);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  return std::u16string(name);
}

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         AsciiUppercase(text.substr(0, prefix.size())) == AsciiUppercase(prefix);
}

// Splits into components, resolving "." and ".." as Win32 path parsing does.
// Returns the root ("C:", or "\\SERVER\SHARE" for a share) and the components
// below it. "\\?\" and "\\.\" lead to a drive or, through "UNC\", to a
// share; other device paths lead nowhere.
std::optional<std::pair<std::u16string, std::vector<std::u16string>>> Parse(
    std::u16string_view path) {
  bool literal = false;
  std::u16string unc;
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3])) {
    literal = path[2] == u'?';
    path.remove_prefix(4);
    if (StartsWithIgnoreCase(path, u"UNC\\") || StartsWithIgnoreCase(path, u"UNC/")) {
      unc = u"\\\\" + std::u16string(path.substr(4));
      path = unc;
    } else if (!(path.size() >= 2 && path[1] == u':')) {
      return std::nullopt;  // a device or volume this model does not have
    }
  }
  std::u16string drive = u"C:";
  std::vector<std::u16string> parts;
  if (path.size() >= 2 && path[1] == u':') {
    drive = AsciiUppercase(path.substr(0, 2));
    path.remove_prefix(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: both names, then the path on that share.
    std::size_t server = 2;
    while (server < path.size() && !IsSeparator(path[server])) ++server;
    std::size_t share = server + 1;
    while (share < path.size() && !IsSeparator(path[share])) ++share;
    if (server == 2 || share > path.size() || share == server + 1) return std::nullopt;
    drive = AsciiUppercase(u"\\\\" + std::u16string(path.substr(2, server - 2)) + u"\\" +
                           std::u16string(path.substr(server + 1, share - server - 1)));
    path.remove_prefix(share);
  } else if (path.empty() || !IsSeparator(path[0])) {
    return std::nullopt;  // the caller makes relative paths absolute
  }
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    std::u16string part(path.substr(i, j - i));
    if (!literal) part = Trimmed(part, j == path.size());
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  return std::make_pair(drive, parts);
}

std::shared_ptr<Node> Child(const std::shared_ptr<Node>& dir, std::u16string_view name) {
  return ChildOf(dir, name);
}

std::shared_ptr<Node> FollowLinks(std::shared_ptr<Node> node, int depth) {
  // A target may itself lead through links, back to this one too: Windows
  // gives up after a bounded number of them, and so does this.
  static int nesting = 0;
  while (node && node->linkTarget && depth < 16) {
    if (nesting >= 16) return nullptr;
    ++nesting;
    node = Resolve(*node->linkTarget, true).node;
    --nesting;
    ++depth;
  }
  return node;
}

}  // namespace

std::string_view OpName(Op op) { return kOpNames[static_cast<std::size_t>(op)]; }

std::shared_ptr<Node> ChildOf(const std::shared_ptr<Node>& dir, std::u16string_view name) {
  if (!dir || !dir->directory) return nullptr;
  std::u16string key = AsciiUppercase(name);
  if (dir->origin && !dir->origin->listed && dir->origin->asked.insert(key).second) {
    if (auto read = ReadChild(*dir, name)) dir->children[key] = std::move(read);
  }
  auto it = dir->children.find(key);
  return it == dir->children.end() ? nullptr : it->second;
}

const std::map<std::u16string, std::shared_ptr<Node>>& Entries(Node& folder) {
  if (folder.origin && !folder.origin->listed) {
    // What was asked for before is decided: there, changed or gone.
    for (auto& child : ReadListing(folder)) {
      std::u16string key = AsciiUppercase(child->name);
      if (folder.origin->asked.insert(key).second) folder.children[key] = std::move(child);
    }
    folder.origin->listed = true;
  }
  return folder.children;
}

const std::string* Contents(Node& file) {
  if (file.origin && !file.origin->contentsRead) {
    std::optional<std::string> read = ReadContents(file);
    file.origin->contentsRefused = !read.has_value();
    file.data = std::move(read).value_or(std::string());
    file.origin->contentsRead = true;
  }
  return file.origin && file.origin->contentsRefused ? nullptr : &file.data;
}

RegKey* SubkeyOf(RegKey* key, std::string_view name) {
  if (key == nullptr) return nullptr;
  std::string upper = AsciiUppercase(name);
  if (key->origin && !key->origin->subkeysListed &&
      key->origin->askedSubkeys.insert(upper).second) {
    if (auto read = ReadSubkey(*key, name)) key->subkeys[upper] = std::move(read);
  }
  auto it = key->subkeys.find(upper);
  return it == key->subkeys.end() ? nullptr : it->second.get();
}

const std::map<std::string, std::unique_ptr<RegKey>>& Subkeys(RegKey& key) {
  if (key.origin && !key.origin->subkeysListed) {
    for (auto& subkey : ReadSubkeys(key)) {
      std::string upper = AsciiUppercase(subkey->name);
      if (key.origin->askedSubkeys.insert(upper).second) key.subkeys[upper] = std::move(subkey);
    }
    key.origin->subkeysListed = true;
  }
  return key.subkeys;
}

RegValue* ValueOf(RegKey& key, std::u16string_view name) {
  std::u16string upper = AsciiUppercase(name);
  if (key.origin && key.origin->askedValues.insert(upper).second) {
    if (auto read = ReadValue(key, name)) key.values[upper] = std::move(*read);
  }
  auto it = key.values.find(upper);
  return it == key.values.end() ? nullptr : &it->second;
}

bool DeletionRefused(const Node& node) { return TheWorld().standardUser && node.deleteDenied; }

bool MachineWriteRefused(HKEY root) { return TheWorld().standardUser && root == kHkeyLocalMachine; }

void SetStandardUser(bool standard) { TheWorld().standardUser = standard; }
bool IsStandardUser() { return TheWorld().standardUser; }

namespace {
World FreshWorld();
}  // namespace

World& TheWorld() {
  static World world = FreshWorld();
  return world;
}

std::string Narrow(std::u16string_view text) { return VnBase::Utf16ToUtf8(text); }
std::string Narrow(const char16_t* text) {
  return text == nullptr ? std::string("(null)") : Narrow(std::u16string_view(text));
}

Lookup Resolve(std::u16string_view path, bool followLast) {
  Lookup result;
  std::u16string absolute;
  if (!(path.size() >= 2 && path[1] == u':') && !(path.size() >= 1 && IsSeparator(path[0]))) {
    absolute = u"C:\\" + std::u16string(path);  // relative to the drive root
    path = absolute;
  }
  auto parsed = Parse(path);
  if (!parsed) return result;
  auto& [drive, parts] = *parsed;
  auto node = Child(TheWorld().drives, drive);
  if (parts.empty()) {
    result.node = node;
    result.parentExists = node != nullptr;
    result.isRoot = true;
    result.leaf = drive;
    return result;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    node = FollowLinks(Child(node, parts[i]), 0);
    if (!node || !node->directory) return result;
  }
  result.parent = node;
  result.parentExists = true;
  result.leaf = parts.back();
  result.node = Child(node, parts.back());
  if (followLast) result.node = FollowLinks(result.node, 0);
  return result;
}

std::optional<DWORD> Enter(Op op, std::string detail, std::optional<DWORD> bufferSize) {
  World& w = TheWorld();
  w.calls.push_back({op, std::move(detail), bufferSize});
  ++w.counts[static_cast<std::size_t>(op)];
  // Every fault on op counts this call, whichever of them fires.
  std::optional<DWORD> injected;
  for (auto& fault : w.faults) {
    if (fault.op != op) continue;
    ++fault.seen;
    if (!injected && (fault.nth == 0 || fault.seen == fault.nth)) injected = fault.code;
  }
  return injected;
}

LONG HandOutValue(const std::vector<std::uint8_t>& bytes, std::uint8_t* data, DWORD* size) {
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return kErrorSuccess;
  }
  if (size == nullptr) return kErrorInvalidParameter;
  if (*size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  std::copy(bytes.begin(), bytes.end(), data);
  *size = needed;
  return kErrorSuccess;
}

HANDLE NewHandle(HandleEntry entry) {
  World& w = TheWorld();
  const std::uintptr_t value = w.nextHandle;
  w.nextHandle += 4;
  w.handles.emplace_back(value, std::move(entry));
  return reinterpret_cast<HANDLE>(value);
}

HandleEntry* FindHandle(HANDLE h, HandleEntry::Kind kind) {
  for (auto& [value, entry] : TheWorld().handles) {
    if (value == reinterpret_cast<std::uintptr_t>(h)) {
      return entry.kind == kind ? &entry : nullptr;
    }
  }
  return nullptr;
}

bool EraseHandle(HANDLE h, HandleEntry::Kind kind) {
  auto& handles = TheWorld().handles;
  auto it = std::find_if(handles.begin(), handles.end(), [&](const auto& p) {
    return p.first == reinterpret_cast<std::uintptr_t>(h) && p.second.kind == kind;
  });
  if (it == handles.end()) return false;
  handles.erase(it);
  return true;
}

// --- Control surface -----------------------------------------------------------

namespace {

World FreshWorld() {
  World w;
  auto c = std::make_shared<Node>();
  c->name = u"C:";
  c->directory = true;
  c->attributes = kFileAttributeDirectory;
  w.drives->directory = true;
  w.drives->children[u"C:"] = c;
  w.commandLine = u"\"C:\\Program Files\\Vorn\\bin\\VornUninstall.exe\"";
  w.modulePath = u"C:\\Program Files\\Vorn\\bin\\VornUninstall.exe";
  w.tempPath = u"C:\\Users\\user\\AppData\\Local\\Temp\\";
  return w;
}

}  // namespace

void Reset() {
  TheWorld() = FreshWorld();
  // The two environment keys exist on every Windows.
  const std::u16string path = u"C:\\Windows\\system32;C:\\Windows";
  SetValue(kHkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
           u"Path", kRegExpandSz, VnBase::Utf16LeBytes(path, true));
  AddKey(kHkeyCurrentUser, "Environment");
}

void SetCommandLine(std::u16string_view commandLine) { TheWorld().commandLine = commandLine; }
void SetModulePath(std::u16string_view path) { TheWorld().modulePath = path; }
void SetTempPath(std::u16string_view path) { TheWorld().tempPath = path; }

namespace {

std::shared_ptr<Node> MakeDirectories(std::u16string_view path) {
  auto parsed = Parse(path);
  if (!parsed) return nullptr;
  auto& [drive, parts] = *parsed;
  auto node = Child(TheWorld().drives, drive);
  if (!node) {
    // A drive of its own, the way a test lays out a second volume.
    node = std::make_shared<Node>();
    node->name = drive;
    node->directory = true;
    node->attributes = kFileAttributeDirectory;
    TheWorld().drives->children[AsciiUppercase(drive)] = node;
  }
  for (const auto& part : parts) {
    auto next = FollowLinks(Child(node, part), 0);
    if (!next) {
      next = std::make_shared<Node>();
      next->name = part;
      next->directory = true;
      next->attributes = kFileAttributeDirectory;
      node->children[AsciiUppercase(part)] = next;
    }
    if (!next->directory) return nullptr;
    node = next;
  }
  return node;
}

}  // namespace

bool AddFile(std::u16string_view path, std::string_view data, DWORD attributes) {
  Lookup where = Resolve(path);
  std::shared_ptr<Node> parent = where.parent;
  if (!parent) {
    const auto cut = path.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) return false;
    parent = MakeDirectories(path.substr(0, cut));
    if (!parent) return false;
    where = Resolve(path);
  }
  if (where.node && where.node->directory) return false;
  auto file = std::make_shared<Node>();
  file->name = where.leaf;
  file->data = data;
  file->attributes =
      (attributes == 0 ? kFileAttributeArchive : attributes) & ~kFileAttributeDirectory;
  where.parent->children[AsciiUppercase(where.leaf)] = file;
  return true;
}

bool AddDirectory(std::u16string_view path) { return MakeDirectories(path) != nullptr; }

bool AddDirectoryLink(std::u16string_view path, std::u16string_view target) {
  const auto cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) return false;
  auto parent = MakeDirectories(path.substr(0, cut));
  if (!parent) return false;
  auto link = std::make_shared<Node>();
  link->name = std::u16string(path.substr(cut + 1));
  link->directory = true;
  link->attributes = kFileAttributeDirectory | kFileAttributeReparsePoint;
  link->linkTarget = std::u16string(target);
  parent->children[AsciiUppercase(link->name)] = link;
  return true;
}

Node* Find(std::u16string_view path) { return Resolve(path).node.get(); }

void SetRunningImage(std::u16string_view path, bool running) {
  if (Node* node = Find(path)) node->runningImage = running;
}

void SetBusyUntil(std::u16string_view path, std::uint64_t clockMilliseconds) {
  if (Node* node = Find(path)) node->busyUntil = clockMilliseconds;
}

void SetHolders(std::u16string_view path, std::vector<Holder> holders) {
  if (Node* node = Find(path)) node->holders = std::move(holders);
}

void QueueMessageBoxAnswer(int answer) { TheWorld().answers.push_back(answer); }
void SetLaunchHandler(LaunchHandler handler) { TheWorld().launch = std::move(handler); }

const std::vector<Call>& Calls() { return TheWorld().calls; }
std::vector<Call> CallsOf(Op op) {
  std::vector<Call> out;
  for (const auto& c : TheWorld().calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}
void ClearCalls() { TheWorld().calls.clear(); }
std::size_t CallCount(Op op) { return TheWorld().counts[static_cast<std::size_t>(op)]; }
const std::vector<MessageBoxRecord>& MessageBoxes() { return TheWorld().boxes; }
const std::vector<ProcessLaunch>& Launches() { return TheWorld().launches; }
const std::vector<BroadcastRecord>& Broadcasts() { return TheWorld().broadcasts; }
std::uint64_t ClockMilliseconds() { return TheWorld().clock; }
std::size_t SleepCount() { return TheWorld().sleeps; }
std::size_t OpenHandleCount() { return TheWorld().handles.size() + TheWorld().rmSessions.size(); }
DWORD DefaultDllDirectories() { return TheWorld().dllDirectories; }

ScopedFault::ScopedFault(Op op, std::size_t nth, DWORD code) : id_(TheWorld().nextFaultId++) {
  TheWorld().faults.push_back({id_, op, nth == 0 ? 1 : nth, 0, code});
}
ScopedFault::~ScopedFault() {
  std::erase_if(TheWorld().faults, [this](const Fault& f) { return f.id == id_; });
}

ScopedFailAlways::ScopedFailAlways(Op op, DWORD code) : id_(TheWorld().nextFaultId++) {
  TheWorld().faults.push_back({id_, op, 0, 0, code});
}
ScopedFailAlways::~ScopedFailAlways() {
  std::erase_if(TheWorld().faults, [this](const Fault& f) { return f.id == id_; });
}

ScopedReadFailure::ScopedReadFailure(std::uint64_t afterBytes, DWORD code) {
  TheWorld().readFailAfter = TheWorld().bytesRead + afterBytes;
  TheWorld().readFailCode = code;
}
ScopedReadFailure::~ScopedReadFailure() { TheWorld().readFailAfter.reset(); }

}  // namespace platform::fake
