/*
 * Lays out a large sample installation, kills uninstall workers at random moments and checks what
 * is left after each kill. RunKillTrials drives it: two undisturbed runs measure how long an
 * uninstall takes, then each trial lays everything out anew, kills several workers in turn and
 * lets a last one finish. LayOut records what install.lst names and what it does not; ListedLeft
 * and UnlistedLost compare those records with the machine, so they mean something only after
 * LayOut. Findings gather in one KillReport passed through the steps.
 */
#include "tests/wine/kill_scenario.h"

#include <algorithm>
#include <random>

namespace vorn_test {

namespace {

constexpr int kPackages = 10;
constexpr int kModules = 5;
constexpr int kFilesPerModule = 36;
constexpr int kKeysPerPackage = 10;
constexpr DWORD kOutcomeWait = 120000;

// Empty segments are kept: an empty value gives one empty segment, and "a;;b" gives three. At the
// last segment end is npos, and substr cuts the oversized length to what remains.
std::vector<std::wstring> Segments(const std::wstring& value) {
  std::vector<std::wstring> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value.find(L';', start);
    out.push_back(value.substr(start, end - start));
    if (end == std::wstring::npos) return out;
    start = end + 1;
  }
}

std::wstring Num(int n) { return std::to_wstring(n); }

}  // namespace

// app_ is built from root_, not from the parameter, which has been moved from by then. This needs
// root_ to be declared before app_.
KillScenario::KillScenario(std::wstring root, std::wstring keyRoot)
    : root_(std::move(root)), app_(root_ + L"\\App"), keyRoot_(std::move(keyRoot)) {}

KillScenario::~KillScenario() { Clear(); }

// Deletes variables by the names the last LayOut recorded, so LayOut must call this before it
// empties those lists.
void KillScenario::Clear() {
  CloseLeftoverBoxes();
  RemoveTree(root_);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, keyRoot_.c_str());
  HKEY environment = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_SET_VALUE, &environment) ==
      ERROR_SUCCESS) {
    for (const auto& name : listedVariables_) ::RegDeleteValueW(environment, name.c_str());
    // The name is empty until LayOut has set it, and an empty name would address the key's default
    // value.
    if (!unlistedVariable_.empty()) ::RegDeleteValueW(environment, unlistedVariable_.c_str());
    ::RegCloseKey(environment);
  }
}

bool KillScenario::LayOut(KillReport& report) {
  Clear();
  listedPaths_.clear();
  keptFolders_.clear();
  listedKeys_.clear();
  listedVariables_.clear();
  listedPathEntries_.clear();
  unlisted_.clear();

  // Written as an installer would: each folder before what it holds, the
  // package's keys and environment after its files.
  std::wstring list;
  // Keeps install.lst and listedPaths_ in step: the list gets the relative path, the record the
  // absolute one, and folders keep their trailing backslash in both.
  auto listPath = [&](const std::wstring& relative) {
    list += relative + L"\r\n";
    listedPaths_.push_back(app_ + L"\\" + relative);
  };
  int fileNumber = 0;
  for (int p = 0; p < kPackages; ++p) {
    const std::wstring package = L"pkg" + Num(p);
    listPath(package + L"\\");
    for (int m = 0; m < kModules; ++m) {
      const std::wstring module = package + L"\\mod" + Num(m);
      listPath(module + L"\\");
      for (int f = 0; f < kFilesPerModule; ++f) {
        const std::wstring file = module + L"\\f" + Num(f) + L".dat";
        if (!WriteFileText(app_ + L"\\" + file, "installed " + std::to_string(fileNumber++))) {
          report.problems.push_back("cannot write " + Narrow(file));
          return false;
        }
        listPath(file);
      }
    }
    // The user keeps a file in the first module: it and its folders stay.
    const std::wstring userFile = app_ + L"\\" + package + L"\\mod0\\user.txt";
    unlisted_[userFile] = "the user's notes on package " + std::to_string(p);
    // Spelled with the trailing backslash, as in listedPaths_, because ListedLeft compares the two
    // as strings.
    keptFolders_.insert(app_ + L"\\" + package + L"\\");
    keptFolders_.insert(app_ + L"\\" + package + L"\\mod0\\");

    for (int k = 0; k < kKeysPerPackage; ++k) {
      // Numbers run through all packages: package 3 with k = 4 gives K34, so no key comes up
      // twice.
      const std::wstring key = keyRoot_ + L"\\K" + Num(p * kKeysPerPackage + k);
      MakeUserKey(key);
      list += L"HKCU:" + key + L"\r\n";
      listedKeys_.push_back(key);
    }
    if (p % 2 == 0) {
      const std::wstring name = L"VORN_KILL_HOME" + Num(p);
      SetUserVariable(name, app_ + L"\\" + package);
      list += L"USERENV:" + name + L"\r\n";
      listedVariables_.push_back(name);
    }
    if (p % 3 == 0) {
      const std::wstring entry = app_ + L"\\" + package + L"\\mod1";
      list += L"USERPATH:" + entry + L"\r\n";
      listedPathEntries_.push_back(entry);
    }
  }

  unlisted_[app_ + L"\\settings.toml"] = "theme = \"dark\"\n";
  unlisted_[app_ + L"\\notes\\mine.txt"] = "the user's own";
  unlisted_[root_ + L"\\Other\\keep.txt"] = "a neighbour";
  for (const auto& [path, content] : unlisted_) {
    if (!WriteFileText(path, content)) {
      report.problems.push_back("cannot write " + Narrow(path));
      return false;
    }
  }
  unlistedKey_ = keyRoot_ + L"\\UserKey";
  MakeUserKey(unlistedKey_);
  unlistedVariable_ = L"VORN_KILL_KEEP";
  // Holds the installation folder just as the listed variables hold paths in it, but no list names
  // it, so it has to stay.
  SetUserVariable(unlistedVariable_, app_);

  // The listed entries stand between two of the user's, so removing them must keep both ends and
  // their order.
  std::wstring path = L"C:\\Other";
  for (const auto& entry : listedPathEntries_) path += L";" + entry;
  path += L";C:\\Tail";
  SetUserVariable(L"Path", path);
  pathRest_ = L"C:\\Other;C:\\Tail";

  if (!WriteFileText(app_ + L"\\install.lst", Narrow(list))) {
    report.problems.push_back("cannot write install.lst");
    return false;
  }
  // Counted with the same function as later, so the folders that stay are left out from the start.
  report.itemsListed = ListedLeft();
  return true;
}

// Returns the milliseconds until the completion box appeared, or nothing after any failure, with
// the reason added to the report's problems.
std::optional<DWORD> KillScenario::RunToCompletion(KillReport& report) {
  const ULONGLONG start = ::GetTickCount64();
  auto run = StartStagedWorker(root_ + L"\\temp", app_);
  if (!run->Started()) {
    report.problems.push_back("the worker did not start");
    return std::nullopt;
  }
  // Either box, or the worker ending without one.
  for (;;) {
    if (auto box = WaitForBox(kCompleted, 0)) {
      // Taken before the box is answered, so the worker's ending is not part of the measured time.
      const auto elapsed = static_cast<DWORD>(::GetTickCount64() - start);
      Press(*box, IDOK);
      const auto exitCode = run->WaitExit(60000);
      // An empty result, from a worker that did not end in time, also differs from 0 and counts as
      // a failure.
      if (exitCode != 0u) {
        report.problems.push_back("the finishing run exited with " +
                                  (exitCode ? std::to_string(*exitCode) : "nothing"));
        return std::nullopt;
      }
      return elapsed;
    }
    if (auto box = WaitForBox(kFailed, 0)) {
      report.problems.push_back("the finishing run failed: " + box->text);
      Press(*box, IDOK);
      run->WaitExit(60000);
      return std::nullopt;
    }
    if (auto exitCode = run->WaitExit(0)) {
      report.problems.push_back("the finishing run ended with " + std::to_string(*exitCode) +
                                " and no box");
      return std::nullopt;
    }
    if (::GetTickCount64() - start > kOutcomeWait) {
      report.problems.push_back("the finishing run showed no box in time");
      run->Terminate();
      return std::nullopt;
    }
    ::Sleep(10);
  }
}

void KillScenario::RunAndKill(int trial, DWORD delayMs, KillReport& report) {
  KillPoint point{.trial = trial, .delayMs = delayMs, .listedBefore = ListedLeft()};
  {
    auto run = StartStagedWorker(root_ + L"\\temp", app_);
    if (!run->Started()) {
      report.problems.push_back("a worker did not start");
      return;
    }
    ::Sleep(delayMs);
    run->Terminate();
    // Waits for the process to end before counting, so that the counts below are not taken while
    // it still removes things.
    run->WaitExit(10000);
  }
  point.listedAfter = ListedLeft();
  point.listGone = !ListPresent();
  // The list may go with a killed run only once nothing listed is left.
  if (point.listGone && point.listedAfter > 0) {
    ++report.listGoneTooEarly;
    report.problems.push_back("install.lst was gone while " + std::to_string(point.listedAfter) +
                              " listed items remained");
  }
  const int lost = UnlistedLost();
  if (lost > 0) report.problems.push_back(std::to_string(lost) + " unlisted items lost by a kill");
  // The largest count, not the sum: an item lost in one kill is still missing at the next and
  // would be counted again.
  report.unlistedLost = std::max(report.unlistedLost, lost);
  report.kills.push_back(point);
}

int KillScenario::ListedLeft() const {
  int left = 0;
  for (const auto& path : listedPaths_) {
    // A folder holding a user's file cannot go; counting it would keep the result from ever
    // reaching 0.
    if (!keptFolders_.contains(path) && PathExists(path)) ++left;
  }
  for (const auto& key : listedKeys_) left += UserKeyExists(key) ? 1 : 0;
  for (const auto& name : listedVariables_) left += UserVariable(name) ? 1 : 0;
  const auto segments = Segments(UserVariable(L"Path").value_or(L""));
  for (const auto& entry : listedPathEntries_) {
    // Compares whole segments, so a longer path that merely contains the entry does not match.
    left += std::find(segments.begin(), segments.end(), entry) != segments.end() ? 1 : 0;
  }
  return left;
}

int KillScenario::UnlistedLost() const {
  int lost = 0;
  // A missing file reads as no value, which differs from the content, so deleted and altered files
  // both count.
  for (const auto& [path, content] : unlisted_) lost += ReadFileText(path) != content ? 1 : 0;
  lost += UserKeyExists(unlistedKey_) ? 0 : 1;
  lost += UserVariable(unlistedVariable_) == app_ ? 0 : 1;
  // The user's own Path entries stay, in order, whatever else went.
  auto segments = Segments(UserVariable(L"Path").value_or(L""));
  // Drops the listed entries whether or not the worker has got to them, so the check also holds
  // halfway through an uninstall.
  std::erase_if(segments, [&](const std::wstring& s) {
    return std::find(listedPathEntries_.begin(), listedPathEntries_.end(), s) !=
           listedPathEntries_.end();
  });
  std::wstring rest;
  for (const auto& s : segments) rest += (rest.empty() ? L"" : L";") + s;
  lost += rest == pathRest_ ? 0 : 1;
  return lost;
}

bool KillScenario::ListPresent() const { return PathExists(app_ + L"\\install.lst"); }

KillReport RunKillTrials(const std::wstring& root, int trials, int killsPerTrial,
                         std::uint32_t seed) {
  KillReport report;
  // For C:\vorn-kill\1234 the keys go below Software\VornKill\1234, so runs with different last
  // folders do not share keys.
  const std::wstring leaf = root.substr(root.find_last_of(L'\\') + 1);
  KillScenario scenario(root, L"Software\\VornKill\\" + leaf);

  // Full runs first: the kill delays spread over the time one takes.
  auto finish = [&] {
    auto took = scenario.RunToCompletion(report);
    // Added up over all finishing runs, so one leftover in any of them shows in the final report.
    report.itemsLeft += scenario.ListedLeft();
    const int lost = scenario.UnlistedLost();
    if (lost > 0) report.problems.push_back(std::to_string(lost) + " unlisted items lost");
    report.unlistedLost = std::max(report.unlistedLost, lost);
    if (scenario.ListPresent()) report.problems.push_back("install.lst outlived the finishing run");
    return took;
  };
  // Twice: a first run on a fresh Wine prefix is slower than any later one.
  for (int run = 0; run < 2; ++run) {
    if (!scenario.LayOut(report)) return report;
    const auto full = finish();
    if (!full) return report;
    // The second run overwrites the first one's time.
    report.fullRunMs = *full;
  }

  // Each kill falls somewhere in what a run would still have to do, the
  // closing steps after the last removal included.
  std::mt19937 random(seed);
  for (int trial = 1; trial <= trials; ++trial) {
    if (!scenario.LayOut(report)) return report;
    for (int k = 0; k < killsPerTrial; ++k) {
      // The share of items still listed, 1 after a fresh layout. With half of them left and a full
      // run of 4000 ms, the delay is drawn from 0 to about 2600 ms; the extra 0.15 reaches past
      // the last removal.
      const double left = static_cast<double>(scenario.ListedLeft()) / report.itemsListed;
      std::uniform_int_distribution<DWORD> delay(
          0, static_cast<DWORD>(report.fullRunMs * (left + 0.15)));
      scenario.RunAndKill(trial, delay(random), report);
    }
    // The run after the kills has to finish what they left behind. If it fails, the remaining
    // trials are skipped and the report returns with the problems found so far.
    if (!finish()) return report;
  }
  return report;
}

}  // namespace vorn_test
