/*
 * Turns the command line into one Arguments value and acts on it: help, version, a plan, the rules
 * or a check of one list, tried in that order. Parse judges the arguments one by one, and Misfit
 * then judges how they go together, so a plan or the rules do not run with options meant for a
 * check. A check settles its options and reads the tree first, then streams the list in blocks
 * through a ListChecker, which reports to the Report made for the chosen format. Complaints go to
 * err and end in exit code 2.
 */
#include "list_check/command.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/path_rules.h"
#include "base/text.h"
#include "lint/list_checker.h"
#include "lint/report.h"
#include "lint/shown.h"
#include "list_check/plan_command.h"

namespace VnListCheck {

namespace {

namespace fs = std::filesystem;
using VnLint::CheckOptions;
using VnLint::FindRule;
using VnLint::Format;
using VnLint::FormatNamed;
using VnLint::kDefaultInstallDir;
using VnLint::kToolName;
using VnLint::ListChecker;
using VnLint::MakeReport;
using VnLint::Report;
using VnLint::ReportSubject;
using VnLint::Rule;
using VnLint::RuleSet;
using VnLint::Severity;
using VnLint::SeverityNamed;
using VnLint::Shown;
using VnLint::Summary;
using VnLint::ToolVersion;
using VnLint::TreeEntry;
using VnLint::WriteRules;

// Shares its value with the exit code of a list that has errors, so a script cannot tell the two
// apart by the code alone.
constexpr int kBadUse = 2;

#if defined(_WIN32)
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

constexpr std::string_view kUsage =
    "usage: vorn-list-check [--install-dir DIR] [--against TREE] [--format FORMAT]\n"
    "                       [--ignore CODE[,CODE...]]... [--fail-on LEVEL] FILE\n"
    "       vorn-list-check --plan DIR [--json]\n"
    "       vorn-list-check --rules [--format text|json] | --version | --help\n"
    "\n"
    "Checks an install list as the uninstaller will read it and reports what its lines\n"
    "will not do as meant: FILE:LINE: error|warning|note: message [code].\n"
    "  --install-dir DIR  the installation folder relative lines resolve against\n"
    "                     (default: C:\\Program Files\\Vorn Development Tools)\n"
    "  --against TREE     also compare the list with an installed tree on disk\n"
    "  --format FORMAT    text (the default), json, sarif (SARIF 2.1.0) or github\n"
    "                     (workflow commands); --json is --format json\n"
    "  --ignore CODES     accept these codes: their findings are neither shown nor\n"
    "                     counted (comma-separated; may be given again)\n"
    "  --fail-on LEVEL    the least severity that fails: error, warning (the\n"
    "                     default) or note\n"
    "  --rules            every code with its severity and what it means\n"
    "  --plan DIR         (Windows) what uninstalling DIR would do on this machine,\n"
    "                     line by line; changes nothing\n"
    "Exit code: 2 errors, or unusable arguments or files; 1 findings of the --fail-on\n"
    "level or above; 0 otherwise.\n";

// The optional fields keep "not given" apart from any value; defaults are filled in where a value
// is used, so Misfit can still see that an option was absent.
struct Arguments {
  std::optional<std::string> installDir;
  std::optional<std::string> against;
  std::optional<std::string> plan;
  std::optional<std::string> file;
  std::optional<Format> format;
  RuleSet ignored;
  Severity failOn = Severity::Warning;
  // failOn has a default, so its value cannot tell "--fail-on warning" from no --fail-on at all,
  // and Misfit needs to know.
  bool failOnGiven = false;
  bool rules = false;
  bool version = false;
  bool help = false;
};

// Takes CODE[,CODE...] into ignored; false, told to err, on an unknown code.
bool TakeIgnored(std::string_view codes, RuleSet& ignored, std::ostream& err) {
  // With "A,B" (size 3) start goes 0, 2, 4 and the loop ends after B. The test is <= so that "A,"
  // also looks up the empty code behind its comma, at start 2, instead of passing over it.
  for (std::size_t start = 0; start <= codes.size();) {
    std::size_t end = codes.find(',', start);
    if (end == std::string_view::npos) end = codes.size();
    const std::string_view code = codes.substr(start, end - start);
    const Rule* rule = FindRule(code);
    if (rule == nullptr) {
      err << "vorn-list-check: --ignore: no rule has the code \"" << Shown(code)
          << "\" (vorn-list-check --rules lists them)\n";
      return false;
    }
    // One bit per rule, so naming a code twice changes nothing. Codes before an unknown one are
    // already set when it is met, but Parse then drops the whole result.
    ignored.set(static_cast<std::size_t>(rule->code));
    start = end + 1;
  }
  return true;
}

// An option that takes a value: stores it; false, told to err, when the
// value is unusable.
bool TakeValue(std::string_view name, const std::string& value, Arguments& parsed,
               std::ostream& err) {
  // Must stay in step with TakesValue: a name accepted there but not handled here would be
  // swallowed with its value, since the end returns true.
  if (name == "--install-dir") {
    parsed.installDir = value;
  } else if (name == "--against") {
    parsed.against = value;
  } else if (name == "--plan") {
    parsed.plan = value;
  } else if (name == "--ignore") {
    // Adds to the set, so --ignore may be repeated; a second use of the other options replaces the
    // first.
    return TakeIgnored(value, parsed.ignored, err);
  } else if (name == "--format") {
    parsed.format = FormatNamed(value);
    if (!parsed.format) {
      err << "vorn-list-check: --format takes text, json, sarif or github, not " << Shown(value)
          << "\n";
      return false;
    }
  } else if (name == "--fail-on") {
    const auto level = SeverityNamed(value);
    if (!level) {
      err << "vorn-list-check: --fail-on takes error, warning or note, not " << Shown(value)
          << "\n";
      return false;
    }
    parsed.failOn = *level;
    parsed.failOnGiven = true;
  }
  return true;
}

bool TakesValue(std::string_view name) {
  for (std::string_view known :
       {"--install-dir", "--against", "--plan", "--ignore", "--format", "--fail-on"}) {
    if (name == known) return true;
  }
  return false;
}

// A switch without a value: true when arg is one.
bool TakeSwitch(std::string_view arg, Arguments& parsed) {
  if (arg == "--json") {
    // Writes the same field as --format, so the last of the two on the command line wins.
    parsed.format = Format::Json;
  } else if (arg == "--rules") {
    parsed.rules = true;
  } else if (arg == "--version") {
    parsed.version = true;
  } else if (arg == "--help" || arg == "-h") {
    parsed.help = true;
  } else {
    return false;
  }
  return true;
}

std::optional<Arguments> Parse(const std::vector<std::string>& args, std::ostream& err) {
  Arguments parsed;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsDone && arg == "--") {
      optionsDone = true;
      continue;
    }
    // A lone "-" counts as a file name, and after "--" so does every argument, which lets a list
    // whose name begins with a dash be given.
    if (optionsDone || !arg.starts_with("-") || arg == "-") {
      if (parsed.file) {
        err << "vorn-list-check: one list at a time (" << Shown(*parsed.file) << " and "
            << Shown(arg) << ")\n";
        return std::nullopt;
      }
      parsed.file = arg;
      continue;
    }
    // Switches are matched whole, before the split at "=", so "--json=x" is no switch and ends as
    // an unknown option.
    if (TakeSwitch(arg, parsed)) continue;
    std::string_view name = arg;
    std::optional<std::string> value;
    // The first "=" divides, so a value may hold more of them: "--plan=C:\a=b" gives the value
    // "C:\a=b". The value is copied out before name is cut down, as it is found through name.
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    if (!TakesValue(name)) {
      err << "vorn-list-check: unknown option " << Shown(arg) << "\n";
      return std::nullopt;
    }
    // The next argument is taken whatever it looks like: in "--plan --json" the folder is
    // "--json". After "--plan=" the value is set but empty, so no argument is taken and the test
    // below complains.
    if (!value && i + 1 < args.size()) value = args[++i];
    if (!value || value->empty()) {
      err << "vorn-list-check: " << name << " needs a value\n";
      return std::nullopt;
    }
    if (!TakeValue(name, *value, parsed, err)) return std::nullopt;
  }
  return parsed;
}

// Names travel as the program's UTF-8: on Windows through the shared
// conversion, which carries a lone surrogate both ways where the library's
// own would refuse the name (and throw); on Linux as the bytes they are.
fs::path FsPath(std::string_view utf8) {
#if defined(_WIN32)
  const std::u16string wide = VnBase::Utf8ToUtf16(utf8);
  return fs::path(std::wstring(wide.begin(), wide.end()));
#else
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

std::string Utf8Of(const fs::path& path) {
#if defined(_WIN32)
  const std::wstring wide = path.generic_wstring();
  return VnBase::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
#else
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
#endif
}

// The installed tree below top, relative, "/" between names. Links to
// folders are listed but not entered, as the uninstaller never enters them.
// Names are the file system's bytes: on Linux they need not be UTF-8.
std::optional<std::vector<TreeEntry>> ReadTree(const std::string& top, std::ostream& err) {
  const fs::path root = FsPath(top);
  std::error_code error;
  if (!fs::is_directory(root, error)) {
    err << "vorn-list-check: " << Shown(top) << " is no folder to compare with\n";
    return std::nullopt;
  }
  std::vector<TreeEntry> entries;
  fs::recursive_directory_iterator it(root, error);
  // The error_code forms do not throw, so the loop must test error itself. One folder that cannot
  // be read gives up the whole tree, because a partial one would make listed items look missing.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code kind;
    // Follows links, so a link to a folder counts as a folder. When the kind cannot be read, the
    // entry is kept as no folder and the walk goes on.
    const bool folder = entry.is_directory(kind);
    // Compares the two paths as text, without asking the disk: root "/t" and entry "/t/a/b" give
    // "a/b".
    entries.push_back(TreeEntry{Utf8Of(entry.path().lexically_relative(root)), folder});
  }
  if (error) {
    err << "vorn-list-check: cannot read the tree " << Shown(top) << ": " << error.message()
        << "\n";
    return std::nullopt;
  }
  return entries;
}

// The options of a check, the tree read; nothing, told to err, when they
// cannot be used.
std::optional<CheckOptions> OptionsOf(const Arguments& arguments, std::ostream& err) {
  CheckOptions options{.ignored = arguments.ignored, .failOn = arguments.failOn};
  if (arguments.installDir) {
    // Tested before the tree is read, so a bad folder name costs no walk over the disk.
    if (!VnBase::IsFullPath(*arguments.installDir)) {
      err << "vorn-list-check: --install-dir needs a full path such as " << kDefaultInstallDir
          << ", not " << Shown(*arguments.installDir) << "\n";
      return std::nullopt;
    }
    options.installDir = *arguments.installDir;
  }
  if (arguments.against) {
    options.against = ReadTree(*arguments.against, err);
    if (!options.against) return std::nullopt;
  }
  return options;
}

int Check(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string& file = *arguments.file;
  std::optional<CheckOptions> options = OptionsOf(arguments, err);
  if (!options) return kBadUse;

  const fs::path path = FsPath(file);
  std::error_code error;
  // Tested apart from opening, because on Linux a folder can open as a stream and fail only when
  // it is read.
  if (fs::is_directory(path, error)) {
    err << "vorn-list-check: " << Shown(file) << " is a folder, not a list\n";
    return kBadUse;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "vorn-list-check: cannot open " << Shown(file)
        << (fs::exists(path, error) ? "" : ": no such file") << "\n";
    return kBadUse;
  }

  std::optional<std::string_view> against;
  if (arguments.against) against = *arguments.against;
  // A copy, because options is moved into the checker below while the report still has to name the
  // folder.
  const std::string installDir = options->installDir;
  const std::unique_ptr<Report> report = MakeReport(arguments.format.value_or(Format::Text), out,
                                                    ReportSubject{.file = file,
                                                                  .installDir = installDir,
                                                                  .against = against,
                                                                  .windowsPaths = kWindowsPaths});
  // Holds a reference to the report, so the report is made first and, as the earlier local,
  // destroyed last.
  ListChecker checker(std::move(*options), *report);
  std::array<char, 1 << 16> block;
  while (in) {
    // The last read is usually short and ends the loop, but gcount still tells how much of the
    // block is valid. A block may end in the middle of a line, and a file of exactly 65536 bytes
    // gives a second, empty Feed.
    in.read(block.data(), block.size());
    checker.Feed(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  // Reaching the end sets eof and fail but not bad, so bad here means a real read error.
  if (in.bad()) {
    // Findings on part of a list would pass for those of the whole: the
    // document says it failed, and still parses.
    const std::string why = "cannot read " + Shown(file) + " to its end";
    report->Abandon(why);
    out.flush();
    err << "vorn-list-check: " << why << "\n";
    return kBadUse;
  }
  // Finish comes before End because it yields the summary that End writes and the exit code is
  // taken from.
  const Summary summary = checker.Finish();
  report->End(summary);
  return summary.ExitCode();
}

int RunPlan(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  // Misfit has let through only text, JSON or no format, so whatever is not JSON means text.
  return RunPlanCommand(*arguments.plan, arguments.format == Format::Json, out, err);
}

// What a check's options do not go with; empty when they fit.
std::string_view Misfit(const Arguments& arguments) {
  // Asks failOnGiven, not failOn, so that naming the default level also counts as a check's
  // option.
  const bool checkOnly =
      arguments.installDir || arguments.against || arguments.ignored.any() || arguments.failOnGiven;
  // The plan is judged before the rules, so "--plan DIR --rules" is told what --plan takes.
  if (arguments.plan) {
    if (arguments.file || checkOnly || arguments.rules) {
      return "--plan takes only the installation folder (and --json)";
    }
    if (arguments.format && arguments.format != Format::Json && arguments.format != Format::Text) {
      return "--plan writes text or json";
    }
  }
  if (arguments.rules) {
    if (arguments.file || checkOnly) return "--rules takes only --format";
    if (arguments.format && arguments.format != Format::Json && arguments.format != Format::Text) {
      return "--rules writes text or json";
    }
  }
  return {};
}

}  // namespace

int RunListCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<Arguments> arguments = Parse(args, err);
  if (!arguments) {
    err << kUsage;
    return kBadUse;
  }
  // Comes after Parse, so "--help" with an unknown option still fails with 2, but before Misfit,
  // so it works beside options that do not fit together.
  if (arguments->help) {
    out << kUsage;
    return 0;
  }
  if (arguments->version) {
    out << kToolName << " " << ToolVersion() << "\n";
    return 0;
  }
  if (const std::string_view misfit = Misfit(*arguments); !misfit.empty()) {
    err << "vorn-list-check: " << misfit << "\n" << kUsage;
    return kBadUse;
  }
  if (arguments->plan) return RunPlan(*arguments, out, err);
  if (arguments->rules) {
    WriteRules(arguments->format.value_or(Format::Text), out);
    return 0;
  }
  if (!arguments->file) {
    err << "vorn-list-check: no list given\n" << kUsage;
    return kBadUse;
  }
  return Check(*arguments, out, err);
}

}  // namespace VnListCheck
