// The worker's command line: what the launcher writes, the worker reads.
//
// Input: a steering byte, a length byte, that many bytes for the program
// path, then the installation folder. Neither may hold '"' or NUL (no
// Windows path can), so those bytes are left out. Steering bit 0 also runs
// the real launcher in the in-memory Windows with a folder and a temporary
// folder made from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "tests/fuzz/fuzz_support.h"
#include "uninstall/command_line.h"
#include "uninstall/program.h"
#include "utils/random.h"

namespace {

namespace fake = platform::fake;
using VnUninstall::SplitCommandLine;
using VnUninstall::WorkerCommandLine;
using vorn_fuzz::Escaped;
using vorn_fuzz::Require;

std::string PathBytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c != '"' && c != '\0') out += c;
  }
  return out;
}

// Names a path in the in-memory Windows can be made of: valid UTF-8 cut
// into plain folder names.
std::vector<std::string> Names(std::string_view bytes) {
  return vorn_fuzz::FolderNames(VnBase::Utf16ToUtf8(VnBase::Utf8ToUtf16(PathBytes(bytes))));
}

std::string UnderDrive(const std::vector<std::string>& names, std::size_t count) {
  std::string path = "C:\\";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += '\\';
    path += names[i];
  }
  return path;
}

void CheckQuoted(std::string_view program, std::string_view folder) {
  const std::string line = WorkerCommandLine(program, folder);
  const auto args = SplitCommandLine(line);
  Require(args == std::vector<std::string>{std::string(folder)},
          "a quoted folder reads back alone and unchanged", [&] {
            return "program: " + Escaped(program) + "\nfolder: " + Escaped(folder) +
                   "\nline: " + Escaped(line) + "\nargs: " + Escaped(args);
          });
}

void CheckLauncher(std::string_view programBytes, std::string_view folderBytes) {
  const auto folderNames = Names(folderBytes);
  const std::string folder = UnderDrive(folderNames, folderNames.size());
  auto tempNames = Names(programBytes);
  const std::string fileName = tempNames.empty() ? "VornUninstall.exe" : tempNames.back();
  if (!tempNames.empty()) tempNames.pop_back();
  const std::string temp = UnderDrive(tempNames, tempNames.size());

  fake::Reset();
  VnUtils::ProcessRandom::Seed(1);
  const std::string bin = folder + (folder.ends_with('\\') ? "" : "\\") + "bin\\";
  const std::string ownPath = bin + fileName;
  const std::string companion = bin + "VornInstallElevated.exe";
  const auto details = [&] {
    return "folder: " + Escaped(folder) + "\nprogram: " + Escaped(ownPath) +
           "\ntemp: " + Escaped(temp);
  };
  // A name ending in a blank or a dot is no folder Windows can make or keep.
  const auto unmakeable = [](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (!name.empty() && (name.back() == ' ' || name.back() == '.')) return true;
    }
    return false;
  };
  if (unmakeable(folderNames) || unmakeable(tempNames)) return;
  // The temporary folder may run into the installation's files: no test then.
  if (!fake::AddFile(VnBase::Utf8ToUtf16(ownPath), "uninstaller") ||
      !fake::AddFile(VnBase::Utf8ToUtf16(companion), "companion") ||
      !fake::AddDirectory(VnBase::Utf8ToUtf16(temp))) {
    return;
  }
  fake::SetModulePath(VnBase::Utf8ToUtf16(ownPath));
  fake::SetTempPath(VnBase::Utf8ToUtf16(temp.ends_with('\\') ? temp : temp + "\\"));

  const int code = VnUninstall::RunLauncher(ownPath, companion);
  Require(code == VnUninstall::kExitSuccess && fake::Launches().size() == 1,
          "the launcher starts the worker",
          [&] { return details() + "\nexit code: " + std::to_string(code); });
  const std::string& line = fake::Launches()[0].commandLine;
  const auto args = SplitCommandLine(line);
  Require(args == std::vector<std::string>{folder},
          "the worker reads back the folder the launcher passes",
          [&] { return details() + "\nline: " + Escaped(line) + "\nargs: " + Escaped(args); });

  // The staged program is the line up to its closing quote, or its first space.
  const std::string staged = line.starts_with('"') ? line.substr(1, line.find('"', 1) - 1)
                                                   : line.substr(0, line.find(' '));
  Require(WorkerCommandLine(staged, folder) == line,
          "the launcher's line is the one WorkerCommandLine writes",
          [&] { return details() + "\nline: " + Escaped(line) + "\nstaged: " + Escaped(staged); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Whatever the process is handed: split without fault, and never a quote kept.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  for (const auto& arg : SplitCommandLine(raw)) {
    Require(arg.find('"') == std::string::npos, "quotes never end up in an argument",
            [&] { return "line: " + Escaped(raw) + "\nargument: " + Escaped(arg); });
    Require(!arg.empty() || raw.find('"') != std::string_view::npos,
            "only quotes make an empty argument", [&] { return "line: " + Escaped(raw); });
  }

  vorn_fuzz::Input input(data, size);
  const std::uint8_t steer = input.Byte();
  const std::string_view programBytes = input.Take(input.Byte());
  const std::string_view folderBytes = input.Rest();

  CheckQuoted(PathBytes(programBytes), PathBytes(folderBytes));
  if (steer & 1) CheckLauncher(programBytes, folderBytes);
  return 0;
}
