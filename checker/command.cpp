/*
 * Runs the command line of the list checker: parses the arguments, then either checks one install
 * list or prints a plan for an installation folder. A check validates its options and opens the
 * list before it sets up a report, then feeds the list in blocks to a ListChecker that writes its
 * findings to that report. Every path ends in an exit code, and messages about unusable arguments
 * or files go to err, apart from the report on out.
 */
#include "checker/command.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/path_rules.h"
#include "checker/list_checker.h"
#include "checker/path_key.h"
#include "checker/report.h"

#if defined(VORN_LIST_CHECK_PLAN)
#include "checker/plan.h"
#endif

namespace VnCheck {

namespace {

namespace fs = std::filesystem;

// The same value that kUsage gives for errors in the list, so a script needs the text on err to
// tell the two apart.
constexpr int kBadUse = 2;

constexpr std::string_view kUsage =
    "usage: vorn-list-check [--install-dir DIR] [--against TREE] [--json] FILE\n"
    "       vorn-list-check --plan DIR [--json]\n"
    "\n"
    "Checks an install list as the uninstaller will read it and reports what its lines\n"
    "will not do as meant: FILE:LINE: error|warning|note: message [code].\n"
    "  --install-dir DIR  the installation folder relative lines resolve against\n"
    "                     (default: C:\\Program Files\\Vorn Development Tools)\n"
    "  --against TREE     also compare the list with an installed tree on disk\n"
    "  --json             one JSON document instead of lines\n"
    "  --plan DIR         (Windows) what uninstalling DIR would do on this machine,\n"
    "                     line by line; changes nothing\n"
    "Exit code: 0 nothing above a note, 1 warnings, 2 errors or unusable arguments.\n";

// An empty optional means the argument was not given, which RunListCheck relies on to choose the
// mode and refuse mixtures. Parse refuses empty option values, so installDir, against and plan
// hold text whenever they are set.
struct Arguments {
  std::optional<std::string> installDir;
  std::optional<std::string> against;
  std::optional<std::string> plan;
  std::optional<std::string> file;
  bool json = false;
  bool help = false;
};

// Reads the arguments from left to right and gives nullopt, with the reason on err, at the first
// one it cannot use. A repeated option replaces its earlier value, while a second list is refused.
std::optional<Arguments> Parse(const std::vector<std::string>& args, std::ostream& err) {
  Arguments parsed;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsDone && arg == "--") {
      optionsDone = true;
      continue;
    }
    // After "--" even a name that starts with "-" is the list, as in "-- -old.toml". A lone "-"
    // counts as a file name too.
    if (optionsDone || !arg.starts_with("-") || arg == "-") {
      if (parsed.file) {
        err << "vorn-list-check: one list at a time (" << Shown(*parsed.file) << " and "
            << Shown(arg) << ")\n";
        return std::nullopt;
      }
      parsed.file = arg;
      continue;
    }
    if (arg == "--json") {
      parsed.json = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      continue;
    }
    std::optional<std::string>* slot = nullptr;
    std::string_view name = arg;
    std::optional<std::string> value;
    // Only the first "=" splits, so "--install-dir=C:\A=B" keeps "C:\A=B" as its value. "--json=x"
    // also comes through here and ends as an unknown option.
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    if (name == "--install-dir") {
      slot = &parsed.installDir;
    } else if (name == "--against") {
      slot = &parsed.against;
    } else if (name == "--plan") {
      slot = &parsed.plan;
    } else {
      err << "vorn-list-check: unknown option " << Shown(arg) << "\n";
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        err << "vorn-list-check: " << name << " needs a value\n";
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like: "--against --json" makes "--json" the
      // tree. Stepping i keeps it from being read again as an argument of its own.
      value = args[++i];
    }
    if (value->empty()) {
      err << "vorn-list-check: " << name << " needs a value\n";
      return std::nullopt;
    }
    *slot = std::move(value);
  }
  return parsed;
}

// The char8_t text tells the path constructor that the bytes are UTF-8; from plain char, Windows
// would decode them in the active code page.
fs::path FsPath(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The installed tree below top, relative, "/" between names. Links to
// folders are listed but not entered, as the uninstaller never enters them.
std::optional<std::vector<TreeEntry>> ReadTree(const std::string& top, std::ostream& err) {
  const fs::path root = FsPath(top);
  std::error_code error;
  if (!fs::is_directory(root, error)) {
    err << "vorn-list-check: " << Shown(top) << " is no folder to compare with\n";
    return std::nullopt;
  }
  std::vector<TreeEntry> entries;
  // The default options do not follow links to folders, and a folder that denies access ends the
  // walk with an error instead of being skipped.
  fs::recursive_directory_iterator it(root, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    // Kept apart from error so that one entry whose kind cannot be read does not stop the walk;
    // such an entry is listed as no folder.
    std::error_code kind;
    const bool folder = entry.is_directory(kind);
    // Works on the text alone, so a link keeps its own name instead of its target's: below C:\App,
    // C:\App\bin\x.dll becomes "bin/x.dll".
    entries.push_back(TreeEntry{Utf8Of(entry.path().lexically_relative(root)), folder});
  }
  // A walk that broke off gives no tree at all, since the entries not reached would look absent
  // from the installation.
  if (error) {
    err << "vorn-list-check: cannot read the tree " << Shown(top) << ": " << error.message()
        << "\n";
    return std::nullopt;
  }
  return entries;
}

// Needs arguments.file to be set, which RunListCheck ensures.
int Check(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& file = *arguments.file;
  CheckOptions options;
  if (arguments.installDir) {
    if (!VnUtils::IsFullPath(*arguments.installDir)) {
      err << "vorn-list-check: --install-dir needs a full path such as " << kDefaultInstallDir
          << ", not " << Shown(*arguments.installDir) << "\n";
      return kBadUse;
    }
    options.installDir = *arguments.installDir;
  }
  if (arguments.against) {
    options.against = ReadTree(*arguments.against, err);
    if (!options.against) return kBadUse;
  }

  const fs::path path = FsPath(file);
  std::error_code error;
  // Asked before opening, because on some systems a folder opens like a file and only the read
  // fails.
  if (fs::is_directory(path, error)) {
    err << "vorn-list-check: " << Shown(file) << " is a folder, not a list\n";
    return kBadUse;
  }
  // Binary, so that the checker sees the bytes as stored; text mode on Windows would turn CR LF
  // into LF and stop at a 0x1A byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "vorn-list-check: cannot open " << Shown(file)
        << (fs::exists(path, error) ? "" : ": no such file") << "\n";
    return kBadUse;
  }

  // Just one of the two is filled. Both live here, built in place, because sink points into the
  // one in use and it must outlast the checker.
  std::optional<TextReport> text;
  std::optional<JsonReport> json;
  FindingSink* sink = nullptr;
  if (arguments.json) {
    std::optional<std::string_view> against;
    if (arguments.against) against = *arguments.against;
    sink = &json.emplace(out, file, options.installDir, against);
  } else {
    sink = &text.emplace(out, file);
  }
  // Moves options away, so the JSON report has to take installDir from it before this line.
  ListChecker checker(std::move(options), *sink);
  std::array<char, 1 << 16> block;
  while (in) {
    // The last read comes up short and ends the loop, but its bytes still count: 70000 bytes
    // arrive as 65536 and then 4464. A block can end in the middle of a line or a character, and
    // the last one can be empty.
    in.read(block.data(), block.size());
    checker.Feed(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) {
    // Findings on part of a list would pass for those of the whole.
    out.flush();
    err << "vorn-list-check: cannot read " << Shown(file) << " to its end\n";
    return kBadUse;
  }
  const Summary summary = checker.Finish();
  if (json) json->End(summary);
  if (text) text->End(summary);
  return summary.ExitCode();
}

// Needs arguments.plan to be set. Whether plans exist is settled at compile time by
// VORN_LIST_CHECK_PLAN; without it the option still parses, and the answer is this message and
// kBadUse.
int RunPlan(const Arguments& arguments, std::ostream& out, std::ostream& err) {
#if defined(VORN_LIST_CHECK_PLAN)
  (void)err;
  const Plan plan = MakePlan(*arguments.plan);
  out << (arguments.json ? FormatPlanJson(plan) : FormatPlanText(plan));
  return plan.ExitCode();
#else
  (void)arguments;
  (void)out;
  err << "vorn-list-check: --plan needs Windows: it reads that machine's files, registry and "
         "environment; run vorn-list-check.exe there\n";
  return kBadUse;
#endif
}

}  // namespace

int RunListCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<Arguments> arguments = Parse(args, err);
  if (!arguments) {
    err << kUsage;
    return kBadUse;
  }
  // Help comes before the checks on modes, so it needs no list and excuses a mixture such as
  // --plan with a file. An argument that Parse refuses still wins over it.
  if (arguments->help) {
    out << kUsage;
    return 0;
  }
  if (arguments->plan) {
    if (arguments->file || arguments->installDir || arguments->against) {
      err << "vorn-list-check: --plan takes only the installation folder (and --json)\n" << kUsage;
      return kBadUse;
    }
    return RunPlan(*arguments, out, err);
  }
  if (!arguments->file) {
    err << "vorn-list-check: no list given\n" << kUsage;
    return kBadUse;
  }
  return Check(*arguments, out, err);
}

}  // namespace VnCheck
