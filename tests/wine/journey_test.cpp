// Whole uninstalls under Wine: the built VornUninstall.exe started from a
// sample installation as a user would, its boxes read and answered, and the
// machine checked item by item afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "tests/wine/wine_support.h"

namespace vorn_test {
namespace {

constexpr DWORD kBoxWait = 30000;
constexpr DWORD kExitWait = 60000;

std::atomic<int> counter{0};

bool WaitUntilGone(const std::wstring& path, DWORD milliseconds) {
  for (DWORD waited = 0; waited < milliseconds; waited += 100) {
    if (!PathExists(path)) return true;
    ::Sleep(100);
  }
  return !PathExists(path);
}

class JourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(UninstallerPath().empty()) << "VORN_UNINSTALL_EXE is not set";
    ASSERT_FALSE(CompanionPath().empty()) << "VORN_COMPANION_EXE is not set";
    id_ = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    root_ = L"C:\\vorn-journeys\\" + id_;
    RemoveTree(root_);
    app_ = root_ + L"\\App";
    temp_ = root_ + L"\\temp";
    key_ = L"Software\\VornJourneys\\" + id_;
    variable_ = L"VORN_JOURNEY_HOME";
    MakeDirs(temp_);
  }

  void TearDown() override {
    CloseLeftoverBoxes();
    RemoveTree(root_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }

  // A sample installation: programs, nested folders listed before their
  // contents, a key, a user PATH entry and a variable; and beside it what no
  // list names: a user's notes, a configuration file, a neighbour's folder.
  void LayOut(bool keyWithSubkey = false) {
    MakeDirs(app_ + L"\\bin");
    ASSERT_TRUE(::CopyFileW(UninstallerPath().c_str(), (app_ + L"\\bin\\VornUninstall.exe").c_str(),
                            FALSE));
    ASSERT_TRUE(::CopyFileW(CompanionPath().c_str(),
                            (app_ + L"\\bin\\VornInstallElevated.exe").c_str(), FALSE));
    for (const wchar_t* file :
         {L"bin\\vorn.exe", L"lib\\core.dll", L"lib\\plugins\\a.dll", L"share\\doc\\readme.txt"}) {
      ASSERT_TRUE(WriteFileText(app_ + L"\\" + file, "installed"));
    }
    ASSERT_TRUE(WriteFileText(app_ + L"\\settings.toml", "theme = \"dark\"\n"));
    ASSERT_TRUE(WriteFileText(app_ + L"\\notes\\mine.txt", "the user's own"));
    ASSERT_TRUE(WriteFileText(root_ + L"\\Other\\keep.txt", "a neighbour"));
    MakeUserKey(key_ + (keyWithSubkey ? L"\\Sub" : L""));
    SetUserVariable(variable_, app_);
    SetUserVariable(L"Path", L"C:\\Other;" + app_ + L"\\bin;C:\\Tail");

    const std::string list =
        "bin\\\r\nbin\\vorn.exe\r\nbin\\VornUninstall.exe\r\nbin\\VornInstallElevated.exe\r\n"
        "lib\\\r\nlib\\plugins\\\r\nlib\\core.dll\r\nlib\\plugins\\a.dll\r\n"
        "share\\\r\nshare\\doc\\\r\nshare\\doc\\readme.txt\r\n"
        "HKCU:" +
        Narrow(key_) + "\r\nUSERPATH:" + Narrow(app_) +
        "\\bin\r\n"
        "USERENV:" +
        Narrow(variable_) + "\r\n";
    ASSERT_TRUE(WriteFileText(app_ + L"\\install.lst", list));
  }

  std::map<std::string, std::string> Environment() const {
    return {{"TMP", Narrow(temp_)}, {"TEMP", Narrow(temp_)}};
  }

  void ExpectUninstalled() {
    EXPECT_EQ(ListTree(app_),
              (std::vector<std::string>{"notes\\", "notes\\mine.txt", "settings.toml"}));
    EXPECT_EQ(ReadFileText(root_ + L"\\Other\\keep.txt"), "a neighbour");
    EXPECT_FALSE(UserKeyExists(key_));
    EXPECT_EQ(UserVariable(variable_), std::nullopt);
    EXPECT_EQ(UserVariable(L"Path"), L"C:\\Other;C:\\Tail");
  }

  void ExpectUntouched() {
    EXPECT_TRUE(PathExists(app_ + L"\\install.lst"));
    EXPECT_TRUE(PathExists(app_ + L"\\lib\\plugins\\a.dll"));
    EXPECT_TRUE(UserKeyExists(key_));
    EXPECT_EQ(UserVariable(variable_), app_);
  }

  // Starts the uninstaller from bin\, checks the confirmation and answers it.
  std::unique_ptr<ProgramRun> Start(int answer, std::map<std::string, std::string> extra = {},
                                    const std::wstring& exe = {},
                                    const std::wstring& workDir = {}) {
    auto env = Environment();
    env.insert(extra.begin(), extra.end());
    auto run = std::make_unique<ProgramRun>(exe.empty() ? app_ + L"\\bin\\VornUninstall.exe" : exe,
                                            env, std::wstring(), workDir);
    EXPECT_TRUE(run->Started());
    auto box = WaitForBox(kConfirm, kBoxWait);
    EXPECT_TRUE(box.has_value());
    if (!box) return run;
    EXPECT_EQ(box->text, "Are you sure you want to uninstall Vorn Development Tools?");
    EXPECT_TRUE(Press(*box, answer));
    return run;
  }

  // The staged worker of a run, once the launcher has ended with 0.
  HANDLE Worker(ProgramRun& run) {
    EXPECT_EQ(run.WaitExit(kExitWait), 0u);
    return run.WaitForProcess(temp_, L"VornUninstall.exe", kBoxWait);
  }

  // The worker of a run completes: its box answered, exit code 0, and
  // everything listed gone.
  void ExpectCompletes(ProgramRun& run) {
    HANDLE worker = Worker(run);
    ASSERT_NE(worker, nullptr);
    ClickOk(kCompleted, "Vorn Development Tools have been uninstalled.");
    EXPECT_EQ(ProgramRun::WaitExitOf(worker, kExitWait), 0u);
    ExpectUninstalled();
  }

  void ClickOk(const char* caption, const std::string& text) {
    auto box = WaitForBox(caption, kBoxWait);
    ASSERT_TRUE(box.has_value()) << caption;
    EXPECT_EQ(box->text, text);
    EXPECT_TRUE(Press(*box, IDOK));
  }

  std::wstring id_, root_, app_, temp_, key_, variable_;
  SavedUserVariable savedPath_{L"Path"};
  SavedUserVariable savedVariable_{L"VORN_JOURNEY_HOME"};
};

TEST_F(JourneyTest, YesUninstallsEverythingListedAndNothingElse) {
  LayOut();
  auto run = Start(IDYES);
  HANDLE worker = Worker(*run);
  ASSERT_NE(worker, nullptr);
  const std::wstring staged = ProgramRun::ImagePath(worker);
  const std::wstring staging = staged.substr(0, staged.find_last_of(L'\\'));
  ClickOk(kCompleted, "Vorn Development Tools have been uninstalled.");
  EXPECT_EQ(ProgramRun::WaitExitOf(worker, kExitWait), 0u);
  ExpectUninstalled();
  // Some seconds later the staged uninstaller is gone; the staged companion
  // was not used and stays, and with it the staging folder.
  EXPECT_TRUE(WaitUntilGone(staged, 20000));
  EXPECT_TRUE(PathExists(staging + L"\\VornInstallElevated.exe"));
}

TEST_F(JourneyTest, StartedWithItsOwnFolderAsCurrentDirectoryStillRemovesIt) {
  // As from a file manager, which starts a program in the folder it shows.
  LayOut();
  auto run = Start(IDYES, {}, {}, app_ + L"\\bin");
  ExpectCompletes(*run);
}

TEST_F(JourneyTest, NoChangesNothing) {
  LayOut();
  auto run = Start(IDNO);
  EXPECT_EQ(run->WaitExit(kExitWait), 0u);
  EXPECT_TRUE(ListTree(temp_).empty());
  ExpectUntouched();
}

TEST_F(JourneyTest, MissingCompanionStopsTheLauncher) {
  LayOut();
  ASSERT_TRUE(::DeleteFileW((app_ + L"\\bin\\VornInstallElevated.exe").c_str()));
  auto run = Start(IDYES);
  ClickOk(kFailed, "Failed to copy elevated exe to temp directory");
  EXPECT_EQ(run->WaitExit(kExitWait), 1u);
  const auto left = ListTree(temp_);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].starts_with("Vorn")) << left[0];
  EXPECT_EQ(left[1], left[0] + "VornUninstall.exe");
  ExpectUntouched();
}

TEST_F(JourneyTest, KeyThatNeedsRightsIsHandedToTheCompanion) {
  struct Case {
    const char* label;
    const char* companionExit;  // nullptr: the stand-in does the work
    DWORD exitCode;
    const wchar_t* temp = nullptr;  // below the test's folder; nullptr: "temp"
  };
  const Case kCases[] = {
      {.label = "companion finishes", .companionExit = nullptr, .exitCode = 0},
      {.label = "companion fails", .companionExit = "5", .exitCode = 5},
      // The shell would expand the variable in the companion's path.
      {.label = "temp path with a variable",
       .companionExit = nullptr,
       .exitCode = 0,
       .temp = L"t %VORN_JOURNEY_VAR% x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    SetUp();
    if (c.temp != nullptr) {
      temp_ = root_ + L"\\" + c.temp;
      MakeDirs(temp_);
    }
    LayOut(/*keyWithSubkey=*/true);
    const std::wstring log = root_ + L"\\companion.log";
    std::map<std::string, std::string> extra{{"VORN_COMPANION_LOG", Narrow(log)},
                                             {"VORN_JOURNEY_VAR", "victim"}};
    if (c.companionExit) extra["VORN_COMPANION_EXIT_CODE"] = c.companionExit;
    auto run = Start(IDYES, extra);
    HANDLE worker = Worker(*run);
    EXPECT_NE(worker, nullptr);
    if (worker == nullptr) {
      TearDown();  // no worker to follow: on to the next case
      continue;
    }
    const std::wstring staged = ProgramRun::ImagePath(worker);
    const std::wstring staging = staged.substr(0, staged.find_last_of(L'\\'));
    if (c.exitCode == 0) ClickOk(kCompleted, "Vorn Development Tools have been uninstalled.");
    EXPECT_EQ(ProgramRun::WaitExitOf(worker, kExitWait), c.exitCode);
    const auto logged = ReadFileText(log);
    EXPECT_TRUE(logged.has_value());
    if (logged.has_value()) {
      EXPECT_NE(logged->find("-uninstall=\"" + Narrow(app_) + "\""), std::string::npos) << *logged;
      EXPECT_NE(logged->find("folder: " + Narrow(app_) + "\n"), std::string::npos) << *logged;
    }
    EXPECT_FALSE(PathExists(staging + L"\\VornInstallElevated.exe"));
    if (c.exitCode == 0) {
      ExpectUninstalled();
      EXPECT_TRUE(WaitUntilGone(staging, 20000));
    } else {
      // The first pass stopped at the key; the worker ran nothing after it.
      EXPECT_TRUE(PathExists(app_ + L"\\install.lst"));
      EXPECT_TRUE(PathExists(app_ + L"\\lib\\plugins\\a.dll"));
      EXPECT_TRUE(UserKeyExists(key_));
    }
    TearDown();
  }
}

TEST_F(JourneyTest, FileBusyLongerThanTheRetriesFailsAndASecondRunFinishes) {
  LayOut();
  const std::wstring busy = app_ + L"\\lib\\core.dll";
  HANDLE hold = ::CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  {
    auto run = Start(IDYES);
    HANDLE worker = Worker(*run);
    ASSERT_NE(worker, nullptr);
    ClickOk(kFailed, "Failed to delete file '" + Narrow(busy) + "'");
    EXPECT_EQ(ProgramRun::WaitExitOf(worker, kExitWait), 2u);
    EXPECT_FALSE(WaitForBox(kCompleted, 500).has_value());
    EXPECT_TRUE(PathExists(app_ + L"\\install.lst"));
  }
  ::CloseHandle(hold);
  auto run = Start(IDYES);
  ExpectCompletes(*run);
}

TEST_F(JourneyTest, UninstallerBelowADriveRootPassesTheRootUnchanged) {
  // The worker then gets C:\ as its folder. To see what it read without
  // uninstalling a drive root, C:\install.lst names only a key that needs
  // rights, and the companion, told to do nothing, records what it was given.
  const std::wstring bin = L"C:\\vorn-root-bin-" + id_;
  // The uninstaller's folder sits directly below the root.
  MakeDirs(bin);
  ASSERT_TRUE(
      ::CopyFileW(UninstallerPath().c_str(), (bin + L"\\VornUninstall.exe").c_str(), FALSE));
  ASSERT_TRUE(
      ::CopyFileW(CompanionPath().c_str(), (bin + L"\\VornInstallElevated.exe").c_str(), FALSE));
  MakeUserKey(key_ + L"\\Sub");
  ::DeleteFileW(L"C:\\install.lst");  // a leftover of an interrupted run of this test
  ASSERT_TRUE(WriteFileText(L"C:\\install.lst", "HKCU:" + Narrow(key_) + "\r\n"));
  const std::wstring log = root_ + L"\\companion.log";
  auto run = Start(IDYES, {{"VORN_COMPANION_LOG", Narrow(log)}, {"VORN_COMPANION_EXIT_CODE", "0"}},
                   bin + L"\\VornUninstall.exe");
  HANDLE worker = Worker(*run);
  ASSERT_NE(worker, nullptr);
  ClickOk(kCompleted, "Vorn Development Tools have been uninstalled.");
  EXPECT_EQ(ProgramRun::WaitExitOf(worker, kExitWait), 0u);
  ::DeleteFileW(L"C:\\install.lst");
  RemoveTree(bin);
  const auto logged = ReadFileText(log);
  ASSERT_TRUE(logged.has_value());
  EXPECT_NE(logged->find("-uninstall=\"C:\\\"\n"), std::string::npos) << *logged;
  EXPECT_NE(logged->find("folder: C:\\\n"), std::string::npos) << *logged;
  EXPECT_TRUE(UserKeyExists(key_));
}

TEST_F(JourneyTest, SelfRemovalActsOnlyOnItsOwnCopyWhateverTheTempPathHolds) {
  // CMD.EXE would expand %VORN_JOURNEY_VAR% even inside quotes; a decoy lies
  // where the expanded path would lead.
  temp_ = root_ + L"\\t %VORN_JOURNEY_VAR% & ^ x";
  const std::wstring decoyRoot = root_ + L"\\t victim & ^ x";
  MakeDirs(temp_);
  LayOut();
  auto run = Start(IDYES, {{"VORN_JOURNEY_VAR", "victim"}});
  HANDLE worker = Worker(*run);
  ASSERT_NE(worker, nullptr);
  const std::wstring staged = ProgramRun::ImagePath(worker);
  const std::wstring staging = staged.substr(0, staged.find_last_of(L'\\'));
  const std::wstring name = staging.substr(staging.find_last_of(L'\\') + 1);
  ASSERT_TRUE(WriteFileText(decoyRoot + L"\\" + name + L"\\VornUninstall.exe", "decoy"));
  ClickOk(kCompleted, "Vorn Development Tools have been uninstalled.");
  EXPECT_EQ(ProgramRun::WaitExitOf(worker, kExitWait), 0u);
  ExpectUninstalled();
  // Only the staged uninstaller goes; its folder keeps the unused companion.
  EXPECT_TRUE(WaitUntilGone(staged, 20000));
  EXPECT_TRUE(PathExists(staging + L"\\VornInstallElevated.exe"));
  EXPECT_EQ(ReadFileText(decoyRoot + L"\\" + name + L"\\VornUninstall.exe"), "decoy");
  EXPECT_TRUE(PathExists(temp_));
}

}  // namespace
}  // namespace vorn_test
