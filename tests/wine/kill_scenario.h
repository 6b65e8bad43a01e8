// Killing the worker at random points of an uninstall and running it again,
// under Wine: shared by the test suite (a few kill points) and the
// kill-rerun tool (many).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

namespace vorn_test {

// One worker ended by TerminateProcess.
struct KillPoint {
  int trial = 0;
  DWORD delayMs = 0;      // from its start to the kill
  int listedBefore = 0;   // listed items present when it started
  int listedAfter = 0;    // ... and when it had been killed
  bool listGone = false;  // install.lst was gone after the kill
};

struct KillReport {
  std::vector<KillPoint> kills;
  int itemsListed = 0;                // per trial, that must go (not folders kept for user files)
  int itemsLeft = 0;                  // listed items present after the finishing runs
  int unlistedLost = 0;               // unlisted files missing or changed, over every check
  int listGoneTooEarly = 0;           // install.lst gone while a listed item remained
  DWORD fullRunMs = 0;                // an unkilled worker, start to its completion box
  std::vector<std::string> problems;  // what went wrong, readable
};

// A sample installation of about 2,000 items below root: files in nested
// folders, user files inside listed folders and beside them, a
// configuration file, HKCU keys (with an unlisted one among them), user
// PATH entries and user variables. Every run of the worker goes through
// its own staged copy below root.
class KillScenario {
 public:
  KillScenario(std::wstring root, std::wstring keyRoot);
  ~KillScenario();
  KillScenario(const KillScenario&) = delete;
  KillScenario& operator=(const KillScenario&) = delete;

  // Lays out a fresh installation; false (with a problem noted) on failure.
  bool LayOut(KillReport& report);
  // Runs one worker to its completion box and presses OK; the time it took,
  // or nothing (with a problem noted) when it did not complete with 0.
  std::optional<DWORD> RunToCompletion(KillReport& report);
  // Runs one worker and kills it after delayMs; checks what the kill left.
  void RunAndKill(int trial, DWORD delayMs, KillReport& report);
  // Listed items still present (folders that keep unlisted files excepted).
  int ListedLeft() const;
  // Unlisted files that are missing or changed.
  int UnlistedLost() const;
  bool ListPresent() const;

 private:
  void Clear();

  std::wstring root_, app_, keyRoot_;
  std::vector<std::wstring> listedPaths_;      // files and folders
  std::set<std::wstring> keptFolders_;         // listed, but hold user files
  std::vector<std::wstring> listedKeys_;       // below HKCU
  std::vector<std::wstring> listedVariables_;  // of HKCU\Environment
  std::vector<std::wstring> listedPathEntries_;
  std::map<std::wstring, std::string> unlisted_;  // file -> its content
  std::wstring unlistedKey_, unlistedVariable_;
  std::wstring pathRest_;  // the user Path once the listed entries are gone
  SavedUserVariable savedPath_{L"Path"};
};

// Trials of the scenario: each lays out a fresh installation, kills
// killsPerTrial workers at random delays up to the time of a full run, then
// lets one run finish and checks every item.
KillReport RunKillTrials(const std::wstring& root, int trials, int killsPerTrial,
                         std::uint32_t seed);

}  // namespace vorn_test
