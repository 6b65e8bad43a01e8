// The sandbox over Windows itself (run under Wine): a fresh folder in the
// temporary directory and a fresh key under HKCU\Software\VornTests.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>

#include "base/text.h"
#include "tests/sandbox/sandbox.h"
#include "tests/wine/wine_support.h"

namespace vorn_test {

namespace {

::HKEY RegRoot(platform::HKEY root) { return static_cast<::HKEY>(root); }

// Owns the handle it is given and closes it exactly once. HoldOpen builds one only from a handle
// that opened, so the destructor needs no check.
class Win32Hold : public OpenHold {
 public:
  explicit Win32Hold(HANDLE h) : handle_(h) {}
  ~Win32Hold() override { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// Tells apart the sandboxes of one process, as the process id tells apart processes running
// together: process 1234 gets 1234-0, then 1234-1. The increment is atomic, so sandboxes made on
// two threads never share an id.
std::atomic<int> counter{0};

// The Unix links each sandbox made. Wine removes such a link neither while
// its target holds files nor once the target is gone, so they are unlinked
// from the Unix side.
std::map<const Sandbox*, std::vector<std::wstring>>& LinksMade() {
  // Keyed by the sandbox's address, which a later sandbox may get again, so an entry must be
  // erased when its sandbox dies.
  static std::map<const Sandbox*, std::vector<std::wstring>> links;
  return links;
}

}  // namespace

bool IsFakeWorld() { return false; }

Sandbox::Sandbox() {
  wchar_t temp[MAX_PATH + 1];
  // The returned length leaves out the NUL, and the path ends in a backslash, so the folder name
  // can follow it directly.
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  const std::string id =
      std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter.fetch_add(1));
  root_ = Narrow(std::wstring_view(temp, n)) + "vorn-test-" + id;
  // Windows reuses process ids, so a run that ended without its destructors may have left a folder
  // and key of this name. Both are cleared first. The key is not created here: MakeKey and
  // SetValue make what they need.
  RemoveTree(Wide(root_));
  ::CreateDirectoryW(Wide(root_).c_str(), nullptr);
  keyBase_ = "Software\\VornTests\\" + id;
  ::RegDeleteTreeA(HKEY_CURRENT_USER, keyBase_.c_str());
}

Sandbox::~Sandbox() {
  // The links go before the tree, while their targets still exist.
  if (auto it = LinksMade().find(this); it != LinksMade().end()) {
    for (const std::wstring& link : it->second) RunUnix(L"/bin/rm -f \"" + link + L"\"");
    LinksMade().erase(it);
  }
  // RegDeleteKeyA refuses a key that has subkeys, so the parent key shared by the sandboxes stays
  // while another one still has its key below it.
  RemoveTree(Wide(root_));
  ::RegDeleteTreeA(HKEY_CURRENT_USER, keyBase_.c_str());
  ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VornTests");
}

void Sandbox::MakeFile(std::string_view path, std::string_view content,
                       platform::DWORD attributes) {
  const std::wstring wide = Wide(path);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only one is rewritten too
  if (!WriteFileText(wide, std::string(content))) return;
  // Attributes come last because a read-only file could not be written. Zero means none were asked
  // for, and the file keeps what writing it left.
  if (attributes != 0) ::SetFileAttributesW(wide.c_str(), attributes);
}

void Sandbox::MakeDir(std::string_view path) { MakeDirs(Wide(path)); }

// Returns true only once Windows calls show the new entry as a reparse point. A path without a
// Unix form, a failed ln or a link that does not appear in time gives false, which tests take as a
// reason to skip.
bool Sandbox::MakeDirLink(std::string_view path, std::string_view target) {
  const std::wstring link = Wide(path);
  const auto cut = link.find_last_of(L'\\');
  MakeDirs(link.substr(0, cut));
  // The link does not exist yet, so its Unix path is built from its parent's and its last
  // component: for C:\t\one the parent is C:\t and the name is one.
  const auto unixTarget = UnixPath(Wide(target));
  const auto unixParent = UnixPath(link.substr(0, cut));
  if (!unixTarget || !unixParent) return false;
  // ln makes the link that Wine then shows as a folder with the
  // reparse-point attribute.
  const std::wstring unixLink = Wide(*unixParent) + L"/" + link.substr(cut + 1);
  if (!RunUnix(L"/bin/ln -s \"" + Wide(*unixTarget) + L"\" \"" + unixLink + L"\"")) return false;
  // Recorded before the wait, so the destructor unlinks it even if the wait below ends in false.
  LinksMade()[this].push_back(unixLink);
  // Looks up to 100 times, 20 ms apart, so about two seconds in all. The first look that finds the
  // entry settles the answer.
  for (int i = 0; i < 100; ++i) {
    const DWORD a = ::GetFileAttributesW(link.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    ::Sleep(20);
  }
  return false;
}

std::optional<std::string> Sandbox::ReadFile(std::string_view path) const {
  return ReadFileText(Wide(path));
}

platform::DWORD Sandbox::Attributes(std::string_view path) const {
  return ::GetFileAttributesW(Wide(path).c_str());
}

void Sandbox::SetAttributes(std::string_view path, platform::DWORD attributes) {
  ::SetFileAttributesW(Wide(path).c_str(), attributes);
}

// The file stays open with the given share mode until the returned hold is destroyed. Without
// FILE_SHARE_DELETE in it, deleting the file meanwhile fails with a sharing violation. The backup
// flag is what lets CreateFileW open a folder. Null means the open failed.
std::unique_ptr<OpenHold> Sandbox::HoldOpen(std::string_view path, platform::DWORD share) {
  HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Hold>(h);
}

std::optional<std::string> Sandbox::ShortName(std::string_view path) {
  wchar_t shortPath[MAX_PATH];
  const DWORD n = ::GetShortPathNameW(Wide(path).c_str(), shortPath, MAX_PATH);
  // Zero is a failure. When the buffer is too small the call returns the size it needs, so only a
  // smaller result is a length.
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  const std::wstring_view found(shortPath, n);
  // Without a backslash, npos + 1 wraps to 0 and the whole text is the name.
  const std::wstring_view name = found.substr(found.find_last_of(L'\\') + 1);
  const std::string alias = Narrow(name);
  if (path.ends_with(alias)) return std::nullopt;  // the name is its own alias
  return alias;
}

std::vector<std::string> Sandbox::ListTree() const {
  // The sandbox names folders without the trailing separator.
  std::vector<std::string> out = vorn_test::ListTree(Wide(root_));
  // Stripped before sorting, since the separator would change the order: "a\" sorts after "a b",
  // but "a" before it.
  for (auto& entry : out) {
    if (entry.ends_with('\\')) entry.pop_back();
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Also creates missing parent keys, and leaves an existing key with its values as it is.
void Sandbox::MakeKey(platform::HKEY root, std::string_view subKey) {
  ::HKEY key = nullptr;
  if (::RegCreateKeyExW(RegRoot(root), Wide(subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
    ::RegCloseKey(key);
  }
}

// False means the key could not be opened for reading, whatever the reason.
bool Sandbox::KeyExists(platform::HKEY root, std::string_view subKey) const {
  ::HKEY key = nullptr;
  if (::RegOpenKeyExW(RegRoot(root), Wide(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

// Creates the key if needed. The bytes are stored as given, so string data must bring its own
// terminating NUL.
void Sandbox::SetValue(platform::HKEY root, std::string_view subKey, std::string_view name,
                       platform::DWORD type, std::vector<std::uint8_t> data) {
  ::HKEY key = nullptr;
  if (::RegCreateKeyExW(RegRoot(root), Wide(subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  ::RegSetValueExW(key, Wide(name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  ::RegCloseKey(key);
}

std::optional<RegistryValue> Sandbox::GetValue(platform::HKEY root, std::string_view subKey,
                                               std::string_view name) const {
  ::HKEY key = nullptr;
  if (::RegOpenKeyExW(RegRoot(root), Wide(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  const std::wstring wide = Wide(name);
  std::optional<RegistryValue> out;
  // The first call passes no buffer and learns only the size, the second fetches the data. An
  // empty value has size 0 and comes back as a value with no bytes, unlike a missing one, which
  // gives nullopt.
  if (::RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    RegistryValue value{type, std::vector<std::uint8_t>(size)};
    if (::RegQueryValueExW(key, wide.c_str(), nullptr, &type, value.data.data(), &size) ==
        ERROR_SUCCESS) {
      // The second call sets size to the bytes it really stored.
      value.data.resize(size);
      out = std::move(value);
    }
  }
  ::RegCloseKey(key);
  return out;
}

// Opens the key instead of creating it, so deleting from a missing key leaves no key behind.
void Sandbox::DeleteValue(platform::HKEY root, std::string_view subKey, std::string_view name) {
  ::HKEY key = nullptr;
  if (::RegOpenKeyExW(RegRoot(root), Wide(subKey).c_str(), 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  ::RegDeleteValueW(key, Wide(name).c_str());
  ::RegCloseKey(key);
}

}  // namespace vorn_test
