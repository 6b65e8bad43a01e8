// The sandbox over the in-memory Windows: each Sandbox resets the world.
#include <algorithm>
#include <functional>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"

namespace vorn_test {

namespace fake = platform::fake;
using VnBase::Utf8ToUtf16;

// Implements the Sandbox calls on the in-memory Windows, mostly by turning UTF-8 paths into UTF-16
// and reading or changing the fake's nodes and keys directly. HoldOpen is the exception: it opens
// a real fake handle through CreateFileW, which FakeHold closes. The world is shared and its root
// names are fixed, so making a second Sandbox wipes what the first one arranged.
bool IsFakeWorld() { return true; }

namespace {

class FakeHold : public OpenHold {
 public:
  // Takes over the handle, which must be an open one.
  explicit FakeHold(platform::HANDLE h) : handle_(h) {}
  ~FakeHold() override { platform::CloseHandle(handle_); }

 private:
  platform::HANDLE handle_;
};

void Walk(const fake::Node& node, const std::string& prefix, std::vector<std::string>& out) {
  for (const auto& [key, child] : node.children) {
    std::string path = prefix + VnBase::Utf16ToUtf8(child->name);
    out.push_back(path);
    // A link is listed but not entered, so one that points to a folder above it cannot make the
    // walk endless.
    if (child->directory && !child->linkTarget) Walk(*child, path + "\\", out);
  }
}

}  // namespace

Sandbox::Sandbox() : root_("C:\\sandbox"), keyBase_("Software\\VornTests\\sandbox") {
  // The reset must come first, or it would remove the root folder again. It also clears what the
  // previous Sandbox left, so the destructor has nothing to do.
  fake::Reset();
  fake::AddDirectory(Utf8ToUtf16(root_));
}

Sandbox::~Sandbox() = default;

void Sandbox::MakeFile(std::string_view path, std::string_view content,
                       platform::DWORD attributes) {
  fake::AddFile(Utf8ToUtf16(path), content, attributes);
}

void Sandbox::MakeDir(std::string_view path) { fake::AddDirectory(Utf8ToUtf16(path)); }

bool Sandbox::MakeDirLink(std::string_view path, std::string_view target) {
  return fake::AddDirectoryLink(Utf8ToUtf16(path), Utf8ToUtf16(target));
}

std::optional<std::string> Sandbox::ReadFile(std::string_view path) const {
  const fake::Node* node = fake::Find(Utf8ToUtf16(path));
  // A folder gives nothing, while an empty file gives an empty string.
  if (node == nullptr || node->directory) return std::nullopt;
  return node->data;
}

platform::DWORD Sandbox::Attributes(std::string_view path) const {
  const fake::Node* node = fake::Find(Utf8ToUtf16(path));
  return node == nullptr ? platform::kInvalidFileAttributes : node->attributes;
}

void Sandbox::SetAttributes(std::string_view path, platform::DWORD attributes) {
  if (fake::Node* node = fake::Find(Utf8ToUtf16(path))) {
    // What kind of item it is stays, and all other bits are replaced: a folder (0x10) set to
    // hidden (0x2) ends as 0x12.
    node->attributes = (node->attributes & (platform::kFileAttributeDirectory |
                                            platform::kFileAttributeReparsePoint)) |
                       attributes;
  }
}

std::unique_ptr<OpenHold> Sandbox::HoldOpen(std::string_view path, platform::DWORD share) {
  const std::u16string wide = Utf8ToUtf16(path);
  platform::HANDLE h =
      platform::CreateFileW(wide.c_str(), platform::kGenericRead, share, nullptr,
                            platform::kOpenExisting, platform::kFileFlagBackupSemantics, nullptr);
  if (h == platform::kInvalidHandleValue) return nullptr;
  // This empties the whole call log, earlier calls included, so take holds before the calls a test
  // wants to look at.
  fake::ClearCalls();  // arranging is no part of what a test observes
  return std::make_unique<FakeHold>(h);
}

std::optional<std::string> Sandbox::ShortName(std::string_view path) {
  fake::Node* node = fake::Find(Utf8ToUtf16(path));
  if (node == nullptr) return std::nullopt;
  if (!node->shortName) {
    // The first six letters of the name and the first three of its
    // extension, upper-cased, with "~1" between: as Windows makes them.
    const std::u16string& name = node->name;
    const auto dot = name.rfind(u'.');
    std::u16string stem, extension;
    // Without a dot, substr takes the whole name. "Long Name.text" gives the stem "LONGNA" and the
    // extension "TEX", so the alias is "LONGNA~1.TEX".
    for (char16_t c : name.substr(0, dot)) {
      if (c != u' ' && c != u'.' && stem.size() < 6) stem += VnBase::AsciiUpper(c);
    }
    if (dot != std::u16string::npos) {
      for (char16_t c : name.substr(dot + 1)) {
        if (extension.size() < 3) extension += VnBase::AsciiUpper(c);
      }
    }
    const std::u16string alias = stem + u"~1" + (extension.empty() ? u"" : u"." + extension);
    // A name that already equals its alias needs none.
    if (alias == name || !fake::SetShortName(Utf8ToUtf16(path), alias)) return std::nullopt;
  }
  return VnBase::Utf16ToUtf8(*node->shortName);
}

std::vector<std::string> Sandbox::ListTree() const {
  std::vector<std::string> out;
  if (const fake::Node* node = fake::Find(Utf8ToUtf16(root_))) Walk(*node, "", out);
  // The walk goes folder by folder in the order of the children's keys, so the full paths are
  // sorted here to give tests one fixed order.
  std::sort(out.begin(), out.end());
  return out;
}

void Sandbox::MakeKey(platform::HKEY root, std::string_view subKey) { fake::AddKey(root, subKey); }

bool Sandbox::KeyExists(platform::HKEY root, std::string_view subKey) const {
  return fake::FindKey(root, subKey) != nullptr;
}

void Sandbox::SetValue(platform::HKEY root, std::string_view subKey, std::string_view name,
                       platform::DWORD type, std::vector<std::uint8_t> data) {
  fake::SetValue(root, subKey, Utf8ToUtf16(name), type, std::move(data));
}

std::optional<RegistryValue> Sandbox::GetValue(platform::HKEY root, std::string_view subKey,
                                               std::string_view name) const {
  const fake::RegValue* value = fake::FindValue(root, subKey, Utf8ToUtf16(name));
  if (value == nullptr) return std::nullopt;
  // Returns a copy, which later changes to the registry do not touch; ScopedValueRestore relies on
  // that.
  return RegistryValue{value->type, value->data};
}

void Sandbox::DeleteValue(platform::HKEY root, std::string_view subKey, std::string_view name) {
  fake::EraseValue(root, subKey, Utf8ToUtf16(name));
}

}  // namespace vorn_test
