/*
 * Builds the strings the report formats share: the summary line, JSON string literals, percent
 * escapes and file URIs. A finding in the installed tree takes two steps: TreeFilePath joins the
 * tree's folder and the file's name, then FileUri turns the result into a URI. Both follow the
 * subject's windowsPaths flag, because a backslash is a separator only in Windows paths and an
 * ordinary character elsewhere.
 */
#include "lint/report_common.h"

#include <algorithm>
#include <cstdio>

namespace VnLint {

namespace {

std::string Count(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PercentEncoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += IsUnreserved(c) ? std::string(1, c) : Percent(static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace

std::string Percent(unsigned char byte) {
  // Room for "%", two hex digits and the closing null; an unsigned char never needs a third digit.
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%%%02X", byte);
  return buffer;
}

std::string SummaryLine(std::string_view file, const Summary& summary) {
  return std::string(file) + ": " + Count(summary.errors, "error") + ", " +
         Count(summary.warnings, "warning") + ", " + Count(summary.notes, "note") + " in " +
         Count(summary.lines, "line");
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from passing as
        // control characters; they are copied as they are.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string FileUri(std::string_view path, bool windowsPaths) {
  std::string text(path);
  if (windowsPaths) std::replace(text.begin(), text.end(), '\\', '/');
  const bool drive = windowsPaths && text.size() >= 3 && text[1] == ':' && text[2] == '/' &&
                     ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (drive) return "file:///" + text.substr(0, 2) + PercentEncoded(text.substr(2));
  if (windowsPaths && text.starts_with("//")) return "file:" + PercentEncoded(text);  // a share
  if (text.starts_with('/')) return "file://" + PercentEncoded(text);
  return PercentEncoded(text);
}

std::string TreeFilePath(const ReportSubject& subject, std::string_view treeFile) {
  // With no tree given, names are taken relative to the current folder.
  std::string path(subject.against.value_or("."));
  if (!path.ends_with('/') && !(subject.windowsPaths && path.ends_with('\\'))) {
    path += subject.windowsPaths ? '\\' : '/';
  }
  for (const char c : treeFile) path += c == '/' && subject.windowsPaths ? '\\' : c;
  return path;
}

}  // namespace VnLint
