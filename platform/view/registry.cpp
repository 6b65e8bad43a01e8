// Keys and values of a view, read from this machine's registry on first
// touch; keys are opened for reading only.
#include <array>

#include "base/text.h"
#include "platform/view/machine.h"

namespace platform::view {

namespace {

// The roots by the boundary's values, which are Win32's (HKEY_LOCAL_MACHINE
// would cast to this namespace's HKEY).
::HKEY Root(const fake::KeyOrigin& origin) {
  return win32::Key(origin.machine ? kHkeyLocalMachine : kHkeyCurrentUser);
}

// The key at origin, opened for reading; the code of RegOpenKeyExW.
::LONG Open(const fake::KeyOrigin& origin, MachineKey& key) {
  // A 64-bit program sees the 64-bit registry: no redirection to ask off.
  const std::u16string path = VnBase::Utf8ToUtf16(origin.path);
  return ::RegOpenKeyExW(Root(origin), W(path.c_str()), 0, KEY_READ, key.Receive());
}

// The subkey name of parent, or null when it does not exist. The name stays
// as asked: reading the stored case would mean listing the parent.
std::unique_ptr<fake::RegKey> Made(const fake::KeyOrigin& parent, std::string_view name) {
  fake::KeyOrigin origin{
      .machine = parent.machine,
      .path = parent.path.empty() ? std::string(name) : parent.path + "\\" + std::string(name)};
  MachineKey key;
  const ::LONG code = Open(origin, key);
  if (code != ERROR_SUCCESS && code != ERROR_ACCESS_DENIED) return nullptr;
  auto made = std::make_unique<fake::RegKey>();
  made->name = name;
  // There, but the user may not even read it: nor change or delete it.
  made->denyWrite = code == ERROR_ACCESS_DENIED;
  made->denyDelete = code == ERROR_ACCESS_DENIED;
  made->origin = std::move(origin);
  return made;
}

}  // namespace

}  // namespace platform::view

namespace platform::fake {

std::unique_ptr<RegKey> ReadSubkey(const RegKey& key, std::string_view name) {
  return view::Made(*key.origin, name);
}

std::vector<std::unique_ptr<RegKey>> ReadSubkeys(const RegKey& key) {
  std::vector<std::unique_ptr<RegKey>> subkeys;
  view::MachineKey opened;
  if (view::Open(*key.origin, opened) != ERROR_SUCCESS) return subkeys;
  std::array<wchar_t, 256> name{};  // a key name has at most 255 units
  for (::DWORD index = 0;; ++index) {
    ::DWORD size = static_cast<::DWORD>(name.size());
    if (::RegEnumKeyExW(opened.Get(), index, name.data(), &size, nullptr, nullptr, nullptr,
                        nullptr) != ERROR_SUCCESS) {
      break;
    }
    if (auto subkey = view::Made(*key.origin, VnBase::Utf16ToUtf8(view::U(name.data())))) {
      subkeys.push_back(std::move(subkey));
    }
  }
  return subkeys;
}

std::optional<RegValue> ReadValue(const RegKey& key, std::u16string_view name) {
  view::MachineKey opened;
  if (view::Open(*key.origin, opened) != ERROR_SUCCESS) return std::nullopt;
  const std::u16string valueName(name);
  RegValue value{.name = valueName};
  value.data.resize(256);
  for (;;) {
    ::DWORD type = 0;
    ::DWORD size = static_cast<::DWORD>(value.data.size());
    const ::LONG code = ::RegQueryValueExW(opened.Get(), view::W(valueName.c_str()), nullptr, &type,
                                           value.data.data(), &size);
    if (code == ERROR_MORE_DATA) {
      value.data.resize(size);  // it may grow again before the next call
      continue;
    }
    if (code != ERROR_SUCCESS) return std::nullopt;
    value.type = type;
    value.data.resize(size);
    return value;
  }
}

}  // namespace platform::fake
