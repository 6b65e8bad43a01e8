// Path lines that were most likely meant to begin with a prefix.
#include "base/path_rules.h"
#include "base/text.h"
#include "lint/line_rules.h"
#include "lint/shown.h"

namespace VnLint {

namespace {

using VnBase::IsPathSeparator;

bool StartsWithIgnoreCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         VnBase::EqualsIgnoreAsciiCase(text.substr(0, start.size()), start);
}

bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// "__User/", "__user\" or a second "__user/".
std::optional<std::string> UserPrefixMistake(std::string_view rest) {
  // A separator must follow the six characters, so "__users/x" and a bare "__user" are left as
  // ordinary names. The size test comes before rest[6] is read.
  if (!StartsWithIgnoreCase(rest, "__user") || rest.size() <= 6 || !IsPathSeparator(rest[6])) {
    return std::nullopt;
  }
  if (rest.starts_with(VnBase::kUserPrefix)) {
    return "holds \"__user/\" twice: only the first counts, the second is a folder name";
  }
  return "begins with " + Quoted(rest.substr(0, 7)) +
         ", which is not \"__user/\": the line is a path into a folder of that name";
}

// A known prefix in another case, or after blanks.
std::optional<std::string> MisspeltPrefix(std::string_view rest) {
  std::string_view trimmed = rest;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
    trimmed.remove_prefix(1);
  }
  // The line must not begin with a correctly spelt prefix: case is not compared again here, so
  // such a line would be reported as one in another case.
  for (const VnBase::LinePrefix& known : VnBase::kLinePrefixes) {
    const std::string_view prefix = known.text;
    if (!StartsWithIgnoreCase(trimmed, prefix)) continue;
    // Blanks are told before case, so a line with both mistakes gets only this message, which
    // shows the prefix in its right spelling.
    if (trimmed.size() != rest.size()) {
      return "has blanks before \"" + std::string(prefix) +
             "\": a prefix counts only at the very start, so the line is a file path";
    }
    return "begins with " + Quoted(rest.substr(0, prefix.size())) + ", not \"" +
           std::string(prefix) + "\": prefixes are case-sensitive, so the line is a file path";
  }
  return std::nullopt;
}

// A registry root's full name ("HKEY_CURRENT_USER\Software").
std::optional<std::string> RegistryRootName(std::string_view rest) {
  std::size_t wordEnd = 0;
  while (wordEnd < rest.size() && IsWordChar(rest[wordEnd])) ++wordEnd;
  const std::string_view word = rest.substr(0, wordEnd);
  const bool atEnd = wordEnd == rest.size();
  // What follows the word decides: "HKEY_notes.txt" stops at the dot and stays a file name, while
  // "HKEY_USERS\x" is reported. atEnd is tested first so that rest[wordEnd] is not read past the
  // end.
  if (!StartsWithIgnoreCase(word, "HKEY_") ||
      !(atEnd || rest[wordEnd] == ':' || IsPathSeparator(rest[wordEnd]))) {
    return std::nullopt;
  }
  return "names the registry root " + Quoted(word) +
         ", which the list does not know: write \"HKCU:\" or \"HKLM:\" and the subkey; as it "
         "is, the line is a file path";
}

// A prefix's word without its colon, or a word and a colon that no prefix is.
std::optional<std::string> PrefixLikeWord(std::string_view rest) {
  std::size_t wordEnd = 0;
  while (wordEnd < rest.size() && IsWordChar(rest[wordEnd])) ++wordEnd;
  const std::string_view word = rest.substr(0, wordEnd);
  const bool atEnd = wordEnd == rest.size();
  const char next = atEnd ? '\0' : rest[wordEnd];
  for (const VnBase::LinePrefix& prefix : VnBase::kLinePrefixes) {
    // Relies on each known prefix ending in its colon, since the last character is dropped unseen.
    const std::string_view known = prefix.text.substr(0, prefix.text.size() - 1);  // no ":"
    if (!VnBase::EqualsIgnoreAsciiCase(word, known)) continue;
    const bool registry = known.starts_with("HK");
    // A separator counts as a missing colon only after a registry word; after another prefix's
    // word it just makes a folder name, as in "word\file".
    if (atEnd || next == ' ' || next == '\t' || next == '=' ||
        (registry && IsPathSeparator(next))) {
      return "begins with " + Quoted(word) + " without its colon: write \"" + std::string(known) +
             ":\"; as it is, the line is a file path";
    }
  }
  // Two letters are needed so that a drive, as in "C:\x" or "C:x", is not taken for a prefix.
  if (word.size() >= 2 && next == ':') {
    return "begins with " + Quoted(rest.substr(0, wordEnd + 1)) +
           ", which is no prefix: the line is a file path";
  }
  return std::nullopt;
}

}  // namespace

// The first match wins and the order matters: a known prefix in another case is also a word and a
// colon, so PrefixLikeWord would call it no prefix if it ran earlier. The code chosen also steers
// CheckPathLine: NotAPrefix ends its checks, PrefixLikeWord lets them go on.
std::optional<PrefixFinding> PrefixMistake(std::string_view rest) {
  if (auto mistake = UserPrefixMistake(rest)) return PrefixFinding{Code::NotAPrefix, *mistake};
  if (auto mistake = MisspeltPrefix(rest)) return PrefixFinding{Code::NotAPrefix, *mistake};
  if (auto mistake = RegistryRootName(rest)) return PrefixFinding{Code::NotAPrefix, *mistake};
  // "Env Setup.exe" and "UserPath notes.txt" are file names as well.
  if (auto word = PrefixLikeWord(rest)) return PrefixFinding{Code::PrefixLikeWord, *word};
  return std::nullopt;
}

}  // namespace VnLint
