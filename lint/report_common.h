// What the report formats share: what was checked, the report each format
// writes findings to as they come, and the escapes and names they write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lint/finding.h"

namespace VnLint {

// What was checked, as the command line names it.
struct ReportSubject {
  std::string_view file;  // the list
  std::string_view installDir;
  std::optional<std::string_view> against;  // the installed tree
  bool windowsPaths = false;  // "\" separates names in file and against (the Windows world)
};

class Report : public FindingSink {
 public:
  // After the last finding: the summary, and whatever closes the format.
  virtual void End(const Summary& summary) = 0;
  // Instead of End, when the list could not be read to its end (told on
  // standard error with why): a document format is closed as one that
  // failed (exit code 2), so that it still parses; the findings so far are
  // no verdict on the list.
  virtual void Abandon(std::string_view why) = 0;
};

// The summary line of text: "FILE: 1 error, 2 warnings, 0 notes in 9 lines".
std::string SummaryLine(std::string_view file, const Summary& summary);

// text as a JSON string, quotes included. text must be UTF-8; control
// characters are escaped.
std::string JsonString(std::string_view text);

// path as a URI reference: a relative path stays relative, a full one
// becomes a file: URI; bytes other than letters, digits, "-._~" and the
// separators are percent-encoded.
std::string FileUri(std::string_view path, bool windowsPaths);

// A file of the installed tree, as the command line would name it.
std::string TreeFilePath(const ReportSubject& subject, std::string_view treeFile);

// byte as "%XX", as URIs and workflow commands escape it.
std::string Percent(unsigned char byte);

}  // namespace VnLint
