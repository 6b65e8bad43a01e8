// vorn-list-check on any bytes as a list, with or without an installed tree:
// no crash, every format holds to its grammar and tells the same findings as
// the others, the exit code is 0, 1 or 2 as the counts and the failing level
// say, and a list fed in two pieces reads as it does whole.
//
// Input: a steering byte, a byte naming a code to accept, a 16-bit place to
// cut the list, then (when steering bit 0 is set) a length byte and that
// many bytes of tree names ("\n" between them, a folder's ending in "/"),
// then the list. Steering bits 1-2 choose the installation folder, 3-4 the
// failing level, 5 whether the code is accepted, 6 whether the list's file
// name needs escaping in every format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lint/list_checker.h"
#include "lint/report.h"
#include "lint/shown.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/list_check_formats.h"

namespace {

using namespace VnLint;
using vorn_fuzz::Escaped;
using vorn_fuzz::Require;

constexpr std::string_view kInstallDirs[] = {kDefaultInstallDir, "C:\\Vorn", "D:\\",
                                             "\\\\server\\share\\Vorn"};
constexpr Severity kLevels[] = {Severity::Warning, Severity::Error, Severity::Note,
                                Severity::Warning};

std::vector<TreeEntry> TreeOf(std::string_view names) {
  std::vector<TreeEntry> tree;
  while (!names.empty()) {
    const std::size_t end = names.find('\n');
    std::string name(names.substr(0, end));
    names.remove_prefix(end == std::string_view::npos ? names.size() : end + 1);
    const bool folder = name.ends_with('/');
    if (folder) name.pop_back();
    if (!name.empty()) tree.push_back(TreeEntry{std::move(name), folder});
  }
  return tree;
}

struct Run {
  std::string out;
  Summary summary;
};

// The list checked into one format, fed whole or cut once.
Run Check(Format format, std::string_view list, std::size_t cut, const CheckOptions& options,
          const ReportSubject& subject) {
  std::ostringstream out;
  const auto report = MakeReport(format, out, subject);
  ListChecker checker(options, *report);
  checker.Feed(list.substr(0, cut));
  checker.Feed(list.substr(cut));
  const Summary summary = checker.Finish();
  report->End(summary);
  return {out.str(), summary};
}

std::string Describe(std::uint8_t steer, std::string_view list, std::string_view out,
                     std::string_view why = {}) {
  return "steering " + std::to_string(steer) + ", list " + Escaped(list) + "\noutput:\n" +
         std::string(out) + std::string(why);
}

// What a format's reading found wrong, or the count it read.
std::string Why(const vorn_test::Findings& read) {
  return read ? "\ncounted " + std::to_string(*read) : "\n" + read.error();
}

int ExpectedExit(const Summary& summary, Severity failOn) {
  if (summary.errors > 0) return 2;
  if (summary.warnings > 0 && failOn != Severity::Error) return 1;
  return summary.notes > 0 && failOn == Severity::Note ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn_fuzz::Input input(data, size);
  const std::uint8_t steer = input.Byte();
  const std::uint8_t accepted = input.Byte();
  const std::uint16_t cutAt = input.Word();
  std::optional<std::vector<TreeEntry>> tree;
  if (steer & 1) tree = TreeOf(input.Take(input.Byte()));
  const std::string_view list = input.Rest();

  CheckOptions options{.installDir = std::string(kInstallDirs[(steer >> 1) & 3]),
                       .against = tree,
                       .failOn = kLevels[(steer >> 3) & 3]};
  if (steer & 0x20) options.ignored.set(accepted % kRuleCount);
  const std::string file = steer & 0x40 ? "dir/in%st,a:ll \xFF.lst" : "install.lst";
  const ReportSubject subject{
      .file = file,
      .installDir = options.installDir,
      .against = tree ? std::optional<std::string_view>("stage") : std::nullopt};
  const std::string shown = Shown(file);

  const Run whole = Check(Format::Text, list, list.size(), options, subject);
  const std::size_t findings = whole.summary.Findings();
  const int exitCode = whole.summary.ExitCode();
  Require(exitCode >= 0 && exitCode <= 2, "the exit code is 0, 1 or 2",
          [&] { return Describe(steer, list, whole.out); });
  Require(exitCode == ExpectedExit(whole.summary, options.failOn),
          "the exit code follows the counts and the failing level",
          [&] { return Describe(steer, list, whole.out); });
  const auto text = vorn_test::TextFindings(whole.out, shown);
  Require(text == findings, "the text report holds its findings, one a line",
          [&] { return Describe(steer, list, whole.out, Why(text)); });

  const Run cut = Check(Format::Text, list, cutAt % (list.size() + 1), options, subject);
  Require(cut.out == whole.out, "a list fed in two pieces reads as it does whole",
          [&] { return Describe(steer, list, cut.out); });

  const Run json = Check(Format::Json, list, list.size(), options, subject);
  const auto jsonCount = vorn_test::JsonFindings(json.out);
  Require(jsonCount == findings, "the JSON report parses and holds the same findings",
          [&] { return Describe(steer, list, json.out, Why(jsonCount)); });

  const Run sarif = Check(Format::Sarif, list, list.size(), options, subject);
  const auto sarifCount = vorn_test::SarifFindings(sarif.out);
  Require(sarifCount == findings, "the SARIF log parses and holds the same findings",
          [&] { return Describe(steer, list, sarif.out, Why(sarifCount)); });

  const Run github = Check(Format::Github, list, list.size(), options, subject);
  const auto githubCount = vorn_test::GithubFindings(github.out, shown);
  Require(githubCount == findings, "the workflow commands are well formed and the same findings",
          [&] { return Describe(steer, list, github.out, Why(githubCount)); });
  return 0;
}
