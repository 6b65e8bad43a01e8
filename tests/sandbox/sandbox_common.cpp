// The parts of the sandbox that are the same in both worlds.
#include "base/text.h"
#include "tests/sandbox/sandbox.h"

namespace vorn_test {

// Builds sandbox paths, keys and string data, and answers existence questions, through the few
// calls each world implements itself. The three existence tests rest on Attributes, and SetString
// goes through RegString to SetValue. ScopedValueRestore reads a value when it is made and writes
// it back when it ends, so it must be made before the edit and end before its Sandbox.
std::string Sandbox::Path(std::string_view relative) const {
  return root_ + "\\" + std::string(relative);
}

std::string Sandbox::Key(std::string_view relative) const {
  // The sandbox's own key, without a trailing separator.
  if (relative.empty()) return keyBase_;
  return keyBase_ + "\\" + std::string(relative);
}

bool Sandbox::Exists(std::string_view path) const {
  return Attributes(path) != platform::kInvalidFileAttributes;
}

bool Sandbox::FileExists(std::string_view path) const {
  const auto a = Attributes(path);
  return a != platform::kInvalidFileAttributes && !(a & platform::kFileAttributeDirectory);
}

bool Sandbox::DirExists(std::string_view path) const {
  const auto a = Attributes(path);
  // The missing case needs its own test: INVALID_FILE_ATTRIBUTES has all bits set, the directory
  // bit too.
  return a != platform::kInvalidFileAttributes && (a & platform::kFileAttributeDirectory);
}

void Sandbox::SetString(platform::HKEY root, std::string_view subKey, std::string_view name,
                        std::string_view utf8, platform::DWORD type) {
  SetValue(root, subKey, name, type, RegString(utf8));
}

std::string Utf16LeList(std::u16string_view text) {
  const std::vector<std::uint8_t> units = VnBase::Utf16LeBytes(text, false);
  return "\xFF\xFE" + std::string(units.begin(), units.end());
}

std::vector<std::uint8_t> RegString(std::string_view utf8) {
  return VnBase::Utf16LeBytes(VnBase::Utf8ToUtf16(utf8), true);
}

ScopedValueRestore::ScopedValueRestore(Sandbox& sandbox, platform::HKEY root,
                                       std::string_view subKey, std::string_view name)
    : sandbox_(sandbox),
      root_(root),
      subKey_(subKey),
      name_(name),
      saved_(sandbox.GetValue(root, subKey, name)) {}

ScopedValueRestore::~ScopedValueRestore() {
  if (saved_) {
    // The type goes back as well, so an expandable string stays one.
    sandbox_.SetValue(root_, subKey_, name_, saved_->type, saved_->data);
  } else {
    sandbox_.DeleteValue(root_, subKey_, name_);
  }
}

}  // namespace vorn_test
