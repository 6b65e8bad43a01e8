#include "utils/file_holders.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "base/path_rules.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "platform/unique_handle.h"
#include "utils/user_texts.h"

namespace VnUtils {

namespace {

// Room for the programs of a first answer; a longer list is asked for once
// more, with room for all of it: two answers at most, so the time the
// report waits stays bounded.
constexpr platform::UINT kFirstRoom = 8;
// And room, the second time, for programs that open the file meanwhile.
constexpr platform::UINT kSpareRoom = 8;
// A longer list is not asked for whole (each entry takes 668 bytes).
constexpr platform::UINT kMostHolders = 1024;

struct FileHolder {
  platform::DWORD processId;
  std::string name;  // UTF-8, as shown
};

// Characters that would break the box's one program a line, or let a
// window title reorder what follows it: controls, line and paragraph
// separators, and the marks and overrides of bidirectional text.
bool IsUnshown(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The name as the box shows it: up to its NUL and never past its array,
// unshown characters as blanks, no blanks at either end. Nothing when no
// name is left.
std::optional<std::string> ShownName(const platform::RM_PROCESS_INFO& info) {
  const char16_t* begin = std::begin(info.strAppName);
  std::u16string name(begin, std::find(begin, std::end(info.strAppName), u'\0'));
  std::replace_if(name.begin(), name.end(), IsUnshown, u' ');
  const std::size_t first = name.find_first_not_of(u' ');
  if (first == std::u16string::npos) return std::nullopt;
  const std::size_t last = name.find_last_not_of(u' ');
  return VnBase::Utf16ToUtf8(std::u16string_view(name).substr(first, last - first + 1));
}

// The Restart Manager's list for the one file: nothing when a call fails or
// the list cannot be had whole.
std::optional<std::vector<platform::RM_PROCESS_INFO>> ListHolders(std::string_view path) {
  platform::DWORD number = 0;
  char16_t key[platform::kCchRmSessionKey + 1] = {};
  if (platform::RmStartSession(&number, 0, key) != platform::kErrorSuccess) return std::nullopt;
  platform::UniqueRmSession session(number);

  // The plain full path the Restart Manager documents, in the normal form
  // the deletions reached; past MAX_PATH only the extended form reaches it.
  const std::optional<std::string> plain = VnBase::ComparableFullPath(path);
  std::u16string wide = plain ? VnBase::Utf8ToUtf16(*plain) : std::u16string();
  if (wide.empty() || wide.size() >= VnBase::kMaxPath) wide = VnBase::ToWindowsPath(path);
  const char16_t* files[] = {wide.c_str()};
  if (platform::RmRegisterResources(session.Get(), 1, files, 0, nullptr, 0, nullptr) !=
      platform::kErrorSuccess) {
    return std::nullopt;
  }

  std::vector<platform::RM_PROCESS_INFO> found(kFirstRoom);
  platform::UINT needed = 0;
  auto count = static_cast<platform::UINT>(found.size());
  // Wine's stand-in answers success without writing the reasons.
  platform::DWORD reasons = 0;
  platform::DWORD rc = platform::RmGetList(session.Get(), &needed, &count, found.data(), &reasons);
  if (rc == platform::kErrorMoreData && needed > found.size() && needed <= kMostHolders) {
    // A list that outgrows even this is not asked for again.
    found.resize(needed + kSpareRoom);
    count = static_cast<platform::UINT>(found.size());
    rc = platform::RmGetList(session.Get(), &needed, &count, found.data(), &reasons);
  }
  if (rc != platform::kErrorSuccess || count > found.size()) return std::nullopt;
  found.resize(count);
  // Ended here rather than on the way out, to hear the answer: a manager
  // that cannot end its session is not trusted with what it listed.
  if (platform::RmEndSession(session.Release()) != platform::kErrorSuccess) return std::nullopt;
  return found;
}

// Every holder of path with its name, in the Restart Manager's order;
// nothing when it cannot answer, lists nobody, or cannot name one.
std::optional<std::vector<FileHolder>> AskFileHolders(std::string_view path) {
  const auto listed = ListHolders(path);
  if (!listed || listed->empty()) return std::nullopt;
  std::vector<FileHolder> holders;
  holders.reserve(listed->size());
  for (const platform::RM_PROCESS_INFO& info : *listed) {
    std::optional<std::string> name = ShownName(info);
    if (!name) return std::nullopt;
    holders.push_back({info.Process.dwProcessId, std::move(*name)});
  }
  return holders;
}

bool MayBeHeldOpen(platform::DWORD code) {
  return code == platform::kErrorSharingViolation || code == platform::kErrorAccessDenied;
}

}  // namespace

std::string HoldersNote(const Utils::Error& error) {
  const std::optional<platform::DWORD> refusal = error.LastRefusal();
  if (error.GetCase() != Utils::Error::Case::FailedToDeleteFile || !error.Text() || !refusal ||
      !MayBeHeldOpen(*refusal)) {
    return {};
  }
  const std::optional<std::vector<FileHolder>> holders = AskFileHolders(*error.Text());
  if (!holders) return {};
  std::string note = "\n\n";
  note.append(kHoldersHeading);
  const std::size_t shown = std::min(holders->size(), kHoldersShown);
  for (std::size_t i = 0; i < shown; ++i) {
    note += '\n';
    note += HolderLine((*holders)[i].name, (*holders)[i].processId);
  }
  if (holders->size() > shown) {
    note += '\n';
    note += MoreHoldersLine(holders->size() - shown);
  }
  return note;
}

}  // namespace VnUtils
