/*
 * Checks an install list line by line and sends its findings to the sink. CheckLine looks at the
 * encoding and control characters, parses the line and passes it by kind to one of four checks.
 * Each builds a comparable key in key_ and gives it to Remember, which finds duplicates and, for
 * paths and registry keys, notes what lies above them. The constructor gives tree entries the same
 * form of key, so path lines can mark them as listed. Finish comes last, because its findings
 * about the whole list need every line recorded.
 */
#include "checker/list_checker.h"

#include <algorithm>
#include <cstdio>

#include "base/path_rules.h"
#include "base/text.h"
#include "checker/path_key.h"

namespace VnCheck {

namespace {

using VnUtils::AsciiUpper;
using VnUtils::InstallLine;
using VnUtils::IsPathSeparator;
using VnUtils::LineKind;

// The namespaces of the item keys: no path key begins with these bytes.
constexpr char kInsideFolder = '\x01';  // a path below the installation folder
// After each of these three tags comes M or U, so the same name in the machine and the user scope
// makes two keys and no duplicate.
constexpr char kRegistryKey = '\x02';
constexpr char kPathEntry = '\x03';
constexpr char kVariable = '\x04';

using VnUtils::kUserPrefix;

bool StartsWithIgnoreCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         VnUtils::EqualsIgnoreAsciiCase(text.substr(0, start.size()), start);
}

// Goes through Shown, so text from the list cannot put raw control characters or broken UTF-8 into
// a message.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += Shown(text);
  out += '"';
  return out;
}

// The column an editor shows for byte at: one per character.
std::size_t Column(std::string_view text, std::size_t at) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    // Continuation bytes (10xxxxxx) add nothing: in the bytes C3 A9 3D, the "=" at offset 2 is in
    // column 2.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// Steps over whole sequences, so a continuation byte counts as bad only where a character should
// begin. Returns the text's size when nothing is bad.
std::size_t FirstBadUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = VnUtils::Utf8SequenceLength(text, i);
    if (length == 0) return i;
    i += length;
  }
  return text.size();
}

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up would be negative and pass as control characters
  // without this cast.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

std::string Hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFFu);
  return buffer;
}

// Why a path line was most likely meant as something else, if it was.
std::optional<std::string> PrefixMistake(std::string_view rest) {
  // rest is what the parser left after the prefixes it took, so an exact "__user/" here is a
  // second one, while another case or a backslash is a spelling it did not accept. The size test
  // guards rest[6].
  if (StartsWithIgnoreCase(rest, "__user") && rest.size() > 6 && IsPathSeparator(rest[6])) {
    if (rest.starts_with(kUserPrefix)) {
      return "holds \"__user/\" twice: only the first counts, the second is a folder name";
    }
    return "begins with " + Quoted(rest.substr(0, 7)) +
           ", which is not \"__user/\": the line is a path into a folder of that name";
  }
  std::string_view trimmed = rest;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
    trimmed.remove_prefix(1);
  }
  // A line whose prefix was accepted has gone to another check, so a match here differs from the
  // real prefix by leading blanks or by case.
  for (const VnUtils::LinePrefix& known : VnUtils::kLinePrefixes) {
    const std::string_view prefix = known.text;
    if (!StartsWithIgnoreCase(trimmed, prefix)) continue;
    if (trimmed.size() != rest.size()) {
      return "has blanks before \"" + std::string(prefix) +
             "\": a prefix counts only at the very start, so the line is a file path";
    }
    return "begins with " + Quoted(rest.substr(0, prefix.size())) + ", not \"" +
           std::string(prefix) + "\": prefixes are case-sensitive, so the line is a file path";
  }

  // From here on the leading run of letters and underscores is judged by what follows it, to find
  // a prefix that lacks its colon or a word that is no prefix.
  std::size_t wordEnd = 0;
  const auto isWordChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  while (wordEnd < rest.size() && isWordChar(rest[wordEnd])) ++wordEnd;
  const std::string_view word = rest.substr(0, wordEnd);
  const bool atEnd = wordEnd == rest.size();
  const char next = atEnd ? '\0' : rest[wordEnd];
  for (const VnUtils::LinePrefix& prefix : VnUtils::kLinePrefixes) {
    const std::string_view known = prefix.text.substr(0, prefix.text.size() - 1);  // no ":"
    if (!VnUtils::EqualsIgnoreAsciiCase(word, known)) continue;
    const bool registry = known.starts_with("HK");
    // A separator after the word counts as a mistake for the registry prefixes alone:
    // HKCU\Software is hardly a folder, but another prefix's word followed by a separator can be
    // an ordinary folder name.
    if (atEnd || next == ' ' || next == '\t' || next == '=' ||
        (registry && IsPathSeparator(next))) {
      return "begins with " + Quoted(word) + " without its colon: write \"" + std::string(known) +
             ":\"; as it is, the line is a file path";
    }
  }
  if (StartsWithIgnoreCase(word, "HKEY_") && (atEnd || next == ':' || IsPathSeparator(next))) {
    return "names the registry root " + Quoted(word) +
           ", which the list does not know: write \"HKCU:\" or \"HKLM:\" and the subkey; as it "
           "is, the line is a file path";
  }
  // Two letters at least, so that a drive passes: "C:\x" gives the word "C" and no finding, while
  // "FILE:x" is reported.
  if (word.size() >= 2 && next == ':') {
    return "begins with " + Quoted(rest.substr(0, wordEnd + 1)) +
           ", which is no prefix: the line is a file path";
  }
  return std::nullopt;
}

// The part of a path line after its root (drive, share or leading
// separator): the names the line itself brings.
std::string_view NamesOf(std::string_view rest) {
  // "C:\a\b" leaves "\a\b". The leading separator only gives the caller's walk an empty first
  // name.
  if (rest.size() >= 2 && rest[1] == ':') return rest.substr(2);
  if (rest.size() >= 2 && IsPathSeparator(rest[0]) && IsPathSeparator(rest[1])) {
    // Skips two names, the server and the share: "\\srv\share\a" stops at offset 11 and leaves
    // "\a".
    std::size_t i = 2;
    for (int skip = 0; skip < 2; ++skip) {
      while (i < rest.size() && IsPathSeparator(rest[i])) ++i;
      while (i < rest.size() && !IsPathSeparator(rest[i])) ++i;
    }
    return rest.substr(i);
  }
  return rest;
}

const char* ScopeName(bool machine) { return machine ? "machine" : "user"; }

}  // namespace

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "note";
}

std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = VnUtils::Utf8SequenceLength(text, i);
    // Escapes one byte at a time and tries again at the next, so good text after a bad byte is
    // kept: the bytes 61 09 FF 62 show as a\x09\xFFb.
    if (length == 0 || (length == 1 && IsControl(text[i]))) {
      out += "\\x" + Hex2(static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// Holds one line's findings until Emit, since they are made in the order of the checks but sent by
// severity.
struct ListChecker::LineFindings {
  std::size_t line = 0;
  std::vector<Finding> findings;

  void Add(Severity severity, std::string_view code, std::string message) {
    // code is kept as a view, so callers must pass text that outlives the finding, such as a
    // string literal.
    findings.push_back(Finding{line, severity, code, std::move(message)});
  }
};

ListChecker::ListChecker(CheckOptions options, FindingSink& sink)
    : options_(std::move(options)), sink_(sink) {
  // Must come before the tree is read, because IsBelow and the cut below both work on installKey_.
  AppendComparablePath(options_.installDir, installKey_);
  if (!options_.against) return;

  std::vector<TreeEntry> entries = std::move(*options_.against);
  options_.against.reset();
  // Sorting makes the result independent of the order in which the tree was read: of two paths
  // with the same key the first by bytes is kept, and FinishTree reports in this order.
  std::sort(entries.begin(), entries.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
  for (TreeEntry& entry : entries) {
    key_.clear();
    // Built as a full path, so an entry goes through the same conversion as a resolved line and
    // the two keys can be equal.
    AppendComparablePath(options_.installDir + "\\" + entry.path, key_);
    if (!IsBelow(key_, installKey_)) continue;
    std::string inside(1, kInsideFolder);
    inside += key_.substr(installKey_.size() - (installKey_.ends_with('\\') ? 1 : 0));
    // The number is the entry's coming index plus one, since 0 marks a free slot. A repeated key
    // adds nothing to either table or tree_, which keeps the numbers in step.
    const auto present = treeKeys_.Insert(HashOf(inside), inside, tree_.size() + 1);
    if (present) continue;  // the same name twice, as a case-sensitive file system allows
    std::replace(entry.path.begin(), entry.path.end(), '/', '\\');
    tree_.push_back(TreeItem{std::move(entry.path), entry.folder});
  }
}

void ListChecker::Feed(std::string_view bytes) {
  text_.Feed(bytes);
  while (const auto line = text_.Next()) CheckLine(*line, false);
}

Summary ListChecker::Finish() {
  text_.Finish();
  // The last line is told apart: an odd UTF-16 length ends in it.
  std::optional<VnUtils::ListLine> previous;
  while (const auto line = text_.Next()) {
    if (previous) CheckLine(*previous, false);
    previous = line;
  }
  // Stays unset when Finish has no line left to read, and then no line is checked as the last.
  if (previous) CheckLine(*previous, true);

  LineFindings whole{.line = 0};
  for (std::string_view name : {"VornUninstall.exe", "VornInstallElevated.exe"}) {
    // Spells the key CheckPathLine makes for a path inside the folder, \x01\BIN\VORNUNINSTALL.EXE,
    // so a relative and an absolute line both count as naming the program.
    std::string key(1, kInsideFolder);
    key += "\\BIN\\";
    for (char c : name) key.push_back(AsciiUpper(c));
    if (!items_.Find(HashOf(key), key)) {
      whole.Add(Severity::Warning, "uninstaller-not-listed",
                "bin\\" + std::string(name) +
                    " is not listed: it would stay behind, and the installation folder with it");
    }
  }
  Emit(whole);
  FinishTree();
  // line_ is the number of the last line checked, so empty lines count too.
  summary_.lines = line_;
  return summary_;
}

// Relies on the listed marks set by CheckPathLine, so it runs after the last line. Without a tree,
// tree_ is empty and nothing is reported.
void ListChecker::FinishTree() {
  LineFindings whole{.line = 0};
  for (const TreeItem& item : tree_) {
    // An unlisted folder gets no finding of its own; the files in it are entries too and are
    // judged one by one.
    if (item.folder || item.listed) continue;
    if (VnUtils::EqualsIgnoreAsciiCase(item.path, "install.lst")) continue;  // deleted by the pass
    // Only a note, so configuration files left out of the list do not change the exit code.
    if (VnUtils::IsConfigurationFile(item.path)) {
      whole.Add(Severity::Note, "configuration-not-listed",
                item.path +
                    " (a configuration file) is not listed: it goes with the installation folder "
                    "when nothing else is left there");
    } else {
      whole.Add(Severity::Warning, "not-listed",
                item.path + " is in the tree but no line names it: it would stay behind");
    }
  }
  Emit(whole);
}

// The one place where findings are counted and sent, so the summary agrees with what the sink
// received. A path through CheckLine that left without calling it would lose that line's findings.
void ListChecker::Emit(LineFindings& findings) {
  // The most serious first, each severity in the order found.
  for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Note}) {
    for (const Finding& finding : findings.findings) {
      if (finding.severity != severity) continue;
      switch (severity) {
        case Severity::Error:
          ++summary_.errors;
          break;
        case Severity::Warning:
          ++summary_.warnings;
          break;
        case Severity::Note:
          ++summary_.notes;
          break;
      }
      sink_.Add(finding);
    }
  }
  // Emptied so that a second call with the same object neither sends nor counts a finding again.
  findings.findings.clear();
}

void ListChecker::CheckLine(const VnUtils::ListLine& line, bool last) {
  line_ = line.number;
  LineFindings out{.line = line.number};
  const std::string_view text = line.text;

  if (last && text_.OddUtf16Length()) {
    out.Add(Severity::Error, "odd-utf16-length",
            "the list is UTF-16 with an odd number of bytes: its last byte is no character and "
            "ends this line as U+FFFD");
  }
  // Tested ahead of Malformed because FE and FF are not valid UTF-8 either: the line gets the one
  // error that names the cause, not a second about its bytes.
  if (line.number == 1 && text_.Mark() == VnUtils::ListMark::None && text.starts_with("\xFE\xFF")) {
    out.Add(Severity::Error, "big-endian-mark",
            "the list begins with the UTF-16 big-endian mark FE FF, which is not recognised: "
            "save it as UTF-16 LE or UTF-8");
  } else if (line.Malformed()) {
    // A column can be given here because the text still holds the file's own bytes; in the other
    // branch the broken character has already become U+FFFD.
    if (line.bytesAsRead) {
      out.Add(Severity::Error, "invalid-utf8",
              "holds bytes that are not UTF-8 (column " +
                  std::to_string(Column(text, FirstBadUtf8(text))) +
                  "): Windows gets other characters than the installer wrote");
    } else if (!last || !text_.OddUtf16Length()) {
      // Not reached on the last line of an odd-length list, where the U+FFFD may be the one
      // already reported as odd-utf16-length.
      out.Add(Severity::Error, "invalid-utf16",
              "holds a UTF-16 surrogate without its partner: it reads as U+FFFD, so the line "
              "names something else than was written");
    }
  }
  if (text.empty()) {
    Emit(out);
    return;
  }
  // Comes before the search for control characters, which would match NUL as well. It ends the
  // line, since checks on an entry that is skipped whole would mislead.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    out.Add(Severity::Error, "nul",
            "holds a NUL character (column " + std::to_string(Column(text, nul)) +
                "): the uninstaller skips the whole line, so it removes nothing");
    Emit(out);
    return;
  }
  // Only the first control character is reported, and the line goes on to be parsed and checked as
  // usual.
  const auto control = std::find_if(text.begin(), text.end(), IsControl);
  if (control != text.end()) {
    const auto at = static_cast<std::size_t>(control - text.begin());
    out.Add(Severity::Error, "control-character",
            "holds the control character U+00" + Hex2(static_cast<unsigned char>(*control)) +
                " (column " + std::to_string(Column(text, at)) +
                "), which no file, key or variable name holds");
  }

  const InstallLine parsed = VnUtils::ParseInstallLine(text);
  if (parsed.user) {
    out.Add(Severity::Note, "user-entry",
            "user entry: only the first pass handles it, with the user's rights; a pass that "
            "stops before it (a key handed to the elevation companion) leaves it undone");
  }
  switch (parsed.kind) {
    case LineKind::FileOrDirectory:
      CheckPathLine(parsed.rest, out);
      break;
    case LineKind::MachineKey:
    case LineKind::UserKey:
      CheckKeyLine(parsed, out);
      break;
    case LineKind::MachinePath:
    case LineKind::UserPath:
      CheckPathEntryLine(parsed, out);
      break;
    case LineKind::MachineVariable:
    case LineKind::UserVariable:
      CheckVariableLine(parsed, out);
      break;
  }
  Emit(out);
}

// Works on key_, which the caller must have filled, with hash taken over exactly those bytes.
// Returns the earlier line for a duplicate and nothing for a new key.
std::optional<std::size_t> ListChecker::Remember(std::uint64_t hash, std::size_t rootLength,
                                                 bool holders) {
  // A duplicate needs no more work: the holders above this key were dealt with when it was first
  // recorded.
  if (auto first = items_.Insert(hash, key_, line_)) return first;
  if (!holders) return std::nullopt;
  // Every prefix ending before a "\" holds the item. Taken from the longest:
  // once one is known, the shorter ones were recorded with it.
  const std::size_t offset = arena_.Bytes() - std::min(arena_.Bytes(), key_.size());
  // Holders are stored as prefixes of the key's own text at the end of the arena. If the end is
  // not this key, those offsets would name other text, so no holders are recorded.
  if (arena_.At(offset, key_.size()) != key_) return std::nullopt;  // too much to record
  prefixes_.clear();
  std::uint64_t prefix = kHashStart;
  for (std::size_t i = 0; i < key_.size(); ++i) {
    // prefix is here the hash of the bytes before i, so the pair must be taken before the step
    // below adds the "\". With rootLength 1, \x01\BIN\TOOLS\X.EXE gives the lengths 1, 5 and 11:
    // the installation folder, BIN and BIN\TOOLS.
    if (key_[i] == '\\' && i >= rootLength) prefixes_.emplace_back(i, prefix);
    prefix = HashStep(prefix, key_[i]);
  }
  for (auto it = prefixes_.rbegin(); it != prefixes_.rend(); ++it) {
    if (holders_.InsertStored(it->second, offset, it->first, line_)) break;
  }
  return std::nullopt;
}

// Mistaken prefixes, roots and the installation folder end the check before Remember, so such
// lines neither count as duplicates nor mark a tree entry. Other findings add up, and the item is
// still recorded.
void ListChecker::CheckPathLine(std::string_view rest, LineFindings& out) {
  if (auto mistake = PrefixMistake(rest)) {
    out.Add(Severity::Error, "not-a-prefix", std::move(*mistake));
    return;
  }
  const std::string resolved = VnUtils::ResolveInstallPath(options_.installDir, rest);
  const bool folder = VnUtils::NamesDirectory(resolved);
  key_.clear();
  std::size_t root = AppendComparablePath(resolved, key_);
  // root is the length of the key's root part, so a key no longer than that holds no name.
  if (key_.size() <= root) {
    out.Add(Severity::Error, "root",
            "names the root " + Quoted(resolved) +
                ": the uninstaller never removes a drive or a share");
    return;
  }
  // Compares keys and not spellings, so a line that reaches the folder by a roundabout path is
  // caught as well.
  if (key_ == installKey_) {
    out.Add(Severity::Error, "installation-folder",
            "names the installation folder itself (" + Quoted(resolved) +
                "): the uninstaller decides about it after the list, from what is left in it");
    return;
  }

  const bool absolute =
      (rest.size() >= 2 && rest[1] == ':') || (!rest.empty() && IsPathSeparator(rest.front()));
  // Settled now, while key_ still begins with the installation folder; it is rewritten further
  // down.
  const bool inside = IsBelow(key_, installKey_);
  if (!inside) {
    // A relative line is resolved against the installation folder, so it can end up outside only
    // by way of "..".
    const char* how = !absolute                       ? "climbs out with \"..\""
                      : IsPathSeparator(rest.front()) ? "begins with a separator"
                                                      : "is absolute";
    out.Add(Severity::Warning, "outside-installation-folder",
            std::string(how) + " and resolves to " + Quoted(resolved) +
                ", outside the installation folder " + Quoted(options_.installDir));
  }
  // absolute is true only for a rest with at least one character, so back() is defined.
  if (absolute && rest.back() == '/') {
    out.Add(Severity::Warning, "absolute-slash",
            "ends in \"/\" but is absolute, so it names a file, not a folder: end it in \"\\\"");
  }

  // Names the line itself brings.
  bool trimmed = false;
  // These flags limit each of the two findings to the first name that earns it, however many names
  // the line has.
  bool reserved = false;
  std::string_view names = NamesOf(rest);
  while (!names.empty()) {
    std::size_t end = 0;
    while (end < names.size() && !IsPathSeparator(names[end])) ++end;
    const std::string_view name = names.substr(0, end);
    // Drops the name and its separator. The last name has none, so the minimum keeps the cut
    // within the text: "bin\x" loses 4 characters, then 1.
    names.remove_prefix(std::min(end + 1, names.size()));
    if (!trimmed && IsTrimmedName(name)) {
      trimmed = true;
      out.Add(Severity::Warning, "trimmed-name",
              "the name " + Quoted(name) +
                  " ends in a dot or a space, which Windows drops: it names another item");
    }
    if (!reserved && IsReservedName(name)) {
      reserved = true;
      out.Add(Severity::Warning, "reserved-name",
              "the name " + Quoted(name) +
                  " is a device name Windows reserves: no file or folder can have it");
    }
  }

  if (inside) {
    // The installation folder's part of the key is the same on every line.
    const std::size_t cut = installKey_.size() - (installKey_.ends_with('\\') ? 1 : 0);
    // C:\APP\BIN\X.EXE becomes \x01\BIN\X.EXE, the form used by the tree's keys and by Finish. The
    // hash must be taken after this, and root becomes 1 because the tag now stands for the whole
    // folder.
    key_.replace(0, cut, 1, kInsideFolder);
    root = 1;
  }
  const std::uint64_t hash = HashOf(key_);
  if (auto first = Remember(hash, root, true)) {
    out.Add(Severity::Warning, "duplicate",
            "names the same " + std::string(folder ? "folder" : "file") + " as line " +
                std::to_string(*first));
  }
  if (folder) {
    if (auto holder = holders_.Find(hash, key_)) {
      out.Add(Severity::Warning, "folder-after-contents",
              "comes after line " + std::to_string(*holder) +
                  ", which names something inside this folder: the backward walk reaches the "
                  "folder while it still holds that, so the first pass keeps it (only a later "
                  "pass or the pruning of empty folders may still remove it)");
    }
  }
  // treeKeys_ holds only keys below the installation folder, so lines outside it are not looked
  // up. An empty tree gives no notes about missing items.
  if (inside && !tree_.empty()) {
    if (auto at = treeKeys_.Find(hash, key_)) {
      tree_[*at - 1].listed = true;
    } else {
      out.Add(Severity::Note, "missing-from-tree",
              std::string(folder ? "folder " : "file ") + Quoted(resolved) +
                  " is not in the installed tree");
    }
  }
}

void ListChecker::CheckKeyLine(const InstallLine& parsed, LineFindings& out) {
  const bool machine = parsed.kind == LineKind::MachineKey;
  const std::string_view root = machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  std::string_view subKey = parsed.rest;
  if (subKey.empty()) {
    out.Add(Severity::Error, "empty-key",
            "names no subkey: the key would be " + std::string(root) +
                " itself, which is never deleted");
    return;
  }
  if (machine) {
    out.Add(Severity::Note, "needs-administrator",
            "needs administrator rights: the first pass is refused this key and hands the "
            "uninstall to the elevation companion");
  }
  std::size_t levels = 0;
  for (std::size_t i = 0; i < subKey.size();) {
    std::size_t end = subKey.find('\\', i);
    if (end == std::string_view::npos) end = subKey.size();
    if (end > i) ++levels;
    i = end + 1;
  }
  if (levels < 2) {
    out.Add(Severity::Warning, "shallow-key",
            "is only " + std::string(levels == 1 ? "one level" : "no level") + " below " +
                std::string(root) + ": a key this high is shared with other programs");
  }

  while (subKey.ends_with('\\')) subKey.remove_suffix(1);
  key_.assign(1, kRegistryKey);
  key_ += machine ? "M\\" : "U\\";
  for (char c : subKey) key_.push_back(AsciiUpper(c));
  const std::uint64_t hash = HashOf(key_);
  // 3 covers the tag, the scope letter and the "\" after it, so \x02U\SOFTWARE\VORN records
  // \x02U\SOFTWARE as a holder but not the bare root.
  if (auto first = Remember(hash, 3, true)) {
    out.Add(Severity::Warning, "duplicate", "names the same key as line " + std::to_string(*first));
  }
  // Works like the folder check: the list is walked from its end, so a key must stand on an
  // earlier line than its subkeys to be deleted after them.
  if (auto holder = holders_.Find(hash, key_)) {
    out.Add(Severity::Warning, "key-after-subkey",
            "comes after line " + std::to_string(*holder) +
                ", which names a subkey of it: when the walk reaches this key it still has that "
                "subkey, so its deletion is refused and the elevation companion is asked");
  }
}

void ListChecker::CheckPathEntryLine(const InstallLine& parsed, LineFindings& out) {
  const bool machine = parsed.kind == LineKind::MachinePath;
  const std::string_view entry = parsed.rest;
  if (entry.empty()) {
    out.Add(Severity::Error, "empty-path-entry",
            "names an empty PATH entry: it takes out the first empty segment of " +
                std::string(ScopeName(machine)) + " Path, if any, and no directory");
    return;
  }
  if (entry.find(';') != std::string_view::npos) {
    out.Add(Severity::Error, "separator-in-path-entry",
            "holds \";\": no single Path entry matches it, so it removes nothing; give each "
            "entry its own line");
    return;
  }
  if (machine) {
    out.Add(Severity::Note, "needs-administrator",
            "needs administrator rights (machine Path): a standard user's run cannot edit it "
            "unless a refused key has handed the uninstall to the elevation companion first");
  }
  key_.assign(1, kPathEntry);
  key_ += machine ? 'M' : 'U';
  for (char c : entry) key_.push_back(AsciiUpper(c));
  // Nothing lies inside a Path entry, so no holders are recorded and the root length has no
  // effect.
  if (auto first = Remember(HashOf(key_), key_.size(), false)) {
    out.Add(Severity::Warning, "duplicate",
            "names the same Path entry as line " + std::to_string(*first));
  }
}

void ListChecker::CheckVariableLine(const InstallLine& parsed, LineFindings& out) {
  const bool machine = parsed.kind == LineKind::MachineVariable;
  const std::string_view name = parsed.rest;
  if (name.empty()) {
    out.Add(Severity::Error, "empty-variable", "names no variable: it deletes nothing");
    return;
  }
  // Returns before Remember, so a malformed name is not recorded and later lines are not called
  // duplicates of it.
  if (name.find('=') != std::string_view::npos) {
    out.Add(Severity::Error, "equals-in-variable",
            "holds \"=\": a variable's name never does, so it deletes nothing; name the "
            "variable alone");
    return;
  }
  if (machine) {
    out.Add(Severity::Note, "needs-administrator",
            "needs administrator rights (machine variable): a standard user's run cannot delete "
            "it unless a refused key has handed the uninstall to the elevation companion first");
  }
  // VORN_HOME gives \x04MVORN_HOME for the machine and \x04UVORN_HOME for the user, so listing
  // both is no duplicate.
  key_.assign(1, kVariable);
  key_ += machine ? 'M' : 'U';
  for (char c : name) key_.push_back(AsciiUpper(c));
  if (auto first = Remember(HashOf(key_), key_.size(), false)) {
    out.Add(Severity::Warning, "duplicate",
            "names the same variable as line " + std::to_string(*first));
  }
}

Summary CheckList(std::string_view bytes, const CheckOptions& options, FindingSink& sink) {
  // The checker takes its options by value, so the tree it moves out and discards is its own copy
  // and the caller's options stay whole.
  ListChecker checker(options, sink);
  checker.Feed(bytes);
  return checker.Finish();
}

}  // namespace VnCheck
