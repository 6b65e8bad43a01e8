// Files and folders of a view, read from this machine on first touch.
#include <array>

#include "platform/view/machine.h"

namespace platform::view {

namespace {

constexpr ::DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Where a link leads when its target cannot be opened (gone, or refused): a
// volume the model does not have, so that everything below it is "not
// found", as on the machine.
constexpr std::u16string_view kNowhere = u"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\";

// The final path of what the link at path leads to, in the "\\?\C:\..." or
// "\\?\UNC\..." form the model's paths take; nullopt when it leads to itself:
// a reparse point that is no link (a cloud placeholder, say) is a folder
// like any other.
std::optional<std::u16string> LinkTarget(const std::u16string& path) {
  // No access asked: the handle only names the target.
  MachineHandle target(::CreateFileW(W(Literal(path).c_str()), 0, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target.IsValid()) return std::u16string(kNowhere);
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD n =
        ::GetFinalPathNameByHandleW(target.Get(), final.data(), static_cast<::DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::u16string(kNowhere);
    if (n < final.size()) {
      final.resize(n);
      break;
    }
    final.resize(n);  // n counts the NUL when the buffer was short
  }
  std::u16string result = U(final.c_str());
  if (VnBase::SameWindowsName(result, Literal(path))) return std::nullopt;
  return result;
}

std::shared_ptr<fake::Node> Made(std::u16string_view folder, std::u16string_view name,
                                 ::DWORD attributes, const wchar_t* shortName = nullptr) {
  auto node = std::make_shared<fake::Node>();
  node->name = name;
  // A line may name it through its 8.3 alias: the model finds it by either.
  if (shortName != nullptr && *shortName != L'\0') node->shortName = U(shortName);
  node->directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  node->attributes = attributes;
  const std::u16string path = Join(folder, name);
  if (node->directory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    node->linkTarget = LinkTarget(path);
  }
  // Never listed into a link: the model follows it to its target.
  node->origin = fake::Origin{.path = path, .listed = !node->directory || node->linkTarget};
  DecideRights(*node, folder);
  return node;
}

// A drive or a share, asked for by the name the model keeps it under ("C:",
// "\\SERVER\SHARE"): there when its root answers.
std::shared_ptr<fake::Node> Root(std::u16string_view name) {
  const ::DWORD attributes = ::GetFileAttributesW(W(Literal(name).c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  auto node = std::make_shared<fake::Node>();
  node->name = name;
  node->directory = true;
  node->attributes = attributes | FILE_ATTRIBUTE_DIRECTORY;
  node->origin = fake::Origin{.path = std::u16string(name)};
  return node;
}

}  // namespace

std::u16string Literal(std::u16string_view path) {
  std::u16string literal;
  std::u16string_view rest;
  if (path.starts_with(u"\\\\")) {
    literal = u"\\\\?\\UNC\\";
    rest = path.substr(2);
  } else {
    literal = u"\\\\?\\";
    rest = path;
  }
  literal += rest;
  // "C:" and "\\SERVER\SHARE" are roots: "\\?\C:" would name the volume.
  const bool root = path.starts_with(u"\\\\") ? rest.find(u'\\') == rest.rfind(u'\\')
                                              : rest.find(u'\\') == std::u16string_view::npos;
  if (root) literal += u'\\';
  return literal;
}

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
  return std::u16string(folder) + u"\\" + std::u16string(name);
}

}  // namespace platform::view

namespace platform::fake {

using view::Join;
using view::Literal;
using view::MachineFind;
using view::MachineHandle;
using view::W;

std::shared_ptr<Node> ReadChild(const Node& folder, std::u16string_view name) {
  const std::u16string& path = folder.origin->path;
  if (path.empty()) return view::Root(name);
  // FindFirstFileW takes these as wildcards; no stored name holds them.
  if (name.find_first_of(u"*?<>\"") != std::u16string_view::npos) return nullptr;
  const std::u16string child = Literal(Join(path, name));
  ::WIN32_FIND_DATAW data{};
  MachineFind find(::FindFirstFileW(W(child.c_str()), &data));
  // Asked through its alias or in another case, the machine answers with the
  // name it stores.
  if (find.IsValid()) {
    return view::Made(path, view::U(data.cFileName), data.dwFileAttributes,
                      data.cAlternateFileName);
  }
  // A folder that cannot be listed still lets an item in it be reached by
  // its name, as a deletion does; its stored case is then unknown.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
  const ::DWORD attributes = ::GetFileAttributesW(W(child.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  return view::Made(path, name, attributes);
}

// The drives root is never listed: nothing lists "every drive", and the
// model asks for each drive or share by its name (ReadChild).
std::vector<std::shared_ptr<Node>> ReadListing(Node& folder) {
  std::vector<std::shared_ptr<Node>> entries;
  const std::u16string& path = folder.origin->path;
  if (path.empty()) return entries;
  std::u16string pattern = Literal(path);
  if (!pattern.ends_with(u'\\')) pattern += u'\\';
  pattern += u'*';
  ::WIN32_FIND_DATAW data{};
  // The standard level: it carries each entry's 8.3 alias.
  MachineFind find(::FindFirstFileExW(W(pattern.c_str()), FindExInfoStandard, &data,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find.IsValid()) {
    // What it holds stays unknown: removing it may or may not find it empty.
    if (::GetLastError() == ERROR_ACCESS_DENIED) {
      folder.listRefused = true;
      folder.rightsUnknown = true;
    }
    return entries;
  }
  do {
    const std::u16string name = view::U(data.cFileName);
    if (name == u"." || name == u"..") continue;
    entries.push_back(view::Made(path, name, data.dwFileAttributes, data.cAlternateFileName));
  } while (::FindNextFileW(find.Get(), &data));
  return entries;
}

std::optional<std::string> ReadContents(const Node& file) {
  std::string contents;
  MachineHandle handle(::CreateFileW(W(Literal(file.origin->path).c_str()), GENERIC_READ,
                                     view::kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle.IsValid()) return std::nullopt;
  std::array<char, 64 * 1024> buffer;
  ::DWORD read = 0;
  for (;;) {
    if (!::ReadFile(handle.Get(), buffer.data(), static_cast<::DWORD>(buffer.size()), &read,
                    nullptr)) {
      return std::nullopt;  // part of a file would pass for the whole
    }
    if (read == 0) return contents;
    contents.append(buffer.data(), read);
  }
}

}  // namespace platform::fake
