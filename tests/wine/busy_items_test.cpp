// Items that another program holds while the worker runs under Wine: those
// released within the retries go with them; those held longer end the run
// with the failure box, and a second run finishes once they are released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/wine/wine_support.h"

// After <windows.h>, which it needs.
#include <tlhelp32.h>

namespace vorn_test {
namespace {

constexpr DWORD kBoxWait = 60000;
constexpr DWORD kExitWait = 60000;

std::atomic<int> counter{0};

enum class Hold {
  OpenWithoutDeleteSharing,
  ReadOnly,
  CurrentDirectory,  // of another running process
};

// Something held the way another program would, until Release().
class Holder {
 public:
  virtual ~Holder() = default;
  virtual void Release() = 0;
};

class OpenFile : public Holder {
 public:
  explicit OpenFile(const std::wstring& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OpenFile() override { Release(); }
  void Release() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  [[nodiscard]] bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

class ReadOnlyFile : public Holder {
 public:
  explicit ReadOnlyFile(std::wstring path) : path_(std::move(path)) {
    ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  void Release() override { ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL); }

 private:
  std::wstring path_;
};

// A console program left waiting with the folder as its current directory.
class WorkingIn : public Holder {
 public:
  explicit WorkingIn(const std::wstring& folder)
      : run_(std::make_unique<ProgramRun>(L"C:\\windows\\system32\\ping.exe",
                                          std::map<std::string, std::string>{}, L"-n 120 127.0.0.1",
                                          folder)) {}
  ~WorkingIn() override { Release(); }
  void Release() override {
    if (run_->Terminate()) run_->WaitExit(10000);
  }
  [[nodiscard]] bool Started() const { return run_->Started(); }

 private:
  std::unique_ptr<ProgramRun> run_;
};

// Where a running program loaded a library from, by the library's name;
// nothing when it has not loaded one of that name.
std::optional<std::wstring> LoadedFrom(HANDLE process, std::wstring_view name) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, ::GetProcessId(process));
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::wstring> found;
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  for (BOOL more = ::Module32FirstW(snapshot, &module); more && !found;
       more = ::Module32NextW(snapshot, &module)) {
    if (::lstrcmpiW(module.szModule, std::wstring(name).c_str()) == 0) found = module.szExePath;
  }
  ::CloseHandle(snapshot);
  return found;
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  ::GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

// The planted library (a Unix path, reached through Z:).
std::wstring PlantedLibrary() {
  std::wstring path = L"Z:" + Wide(VORN_PLANTED_LIBRARY);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

class BusyItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(UninstallerPath().empty()) << "VORN_UNINSTALL_EXE is not set";
    ASSERT_FALSE(CompanionPath().empty()) << "VORN_COMPANION_EXE is not set";
  }

  void TearDown() override { Clean(); }

  // A fresh small installation: three files in nested folders, and a note
  // the user added.
  void LayOut() {
    root_ = L"C:\\vorn-busy\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
    RemoveTree(root_);
    app_ = root_ + L"\\App";
    for (const wchar_t* file : {L"bin\\vorn.exe", L"lib\\core.dll", L"lib\\plugins\\a.dll"}) {
      ASSERT_TRUE(WriteFileText(app_ + L"\\" + file, "installed"));
    }
    ASSERT_TRUE(WriteFileText(app_ + L"\\notes\\mine.txt", "the user's own"));
    ASSERT_TRUE(WriteFileText(app_ + L"\\install.lst",
                              "bin\\\r\nbin\\vorn.exe\r\nlib\\\r\nlib\\plugins\\\r\n"
                              "lib\\core.dll\r\nlib\\plugins\\a.dll\r\n"));
  }

  void Clean() {
    CloseLeftoverBoxes();
    if (!root_.empty()) RemoveTree(root_);
    root_.clear();
  }

  // Runs a worker to its box; the box's text, and the worker's exit code.
  std::pair<std::string, std::optional<DWORD>> RunWorker(const char* caption) {
    auto run = StartStagedWorker(root_ + L"\\temp", app_);
    EXPECT_TRUE(run->Started());
    auto box = WaitForBox(caption, kBoxWait);
    if (!box) return {"(no box \"" + std::string(caption) + "\")", run->WaitExit(0)};
    Press(*box, IDOK);
    return {box->text, run->WaitExit(kExitWait)};
  }

  void ExpectUninstalled() {
    EXPECT_EQ(ListTree(app_), (std::vector<std::string>{"notes\\", "notes\\mine.txt"}));
  }

  std::wstring root_, app_;
};

TEST_F(BusyItemsTest, RetriesOutlastAShortHoldAndALongerOneFailsUntilASecondRun) {
  struct Case {
    const char* label;
    Hold hold;
    const wchar_t* item;  // below the installation folder
    bool releasedWithinRetries;
    const char* failure;  // the box when held past the retries
  };
  const Case kCases[] = {
      {.label = "open without delete sharing, released",
       .hold = Hold::OpenWithoutDeleteSharing,
       .item = L"lib\\core.dll",
       .releasedWithinRetries = true},
      {.label = "open without delete sharing, held",
       .hold = Hold::OpenWithoutDeleteSharing,
       .item = L"lib\\core.dll",
       .releasedWithinRetries = false,
       .failure = "Failed to delete file '{}'"},
      {.label = "read-only, made writable",
       .hold = Hold::ReadOnly,
       .item = L"lib\\core.dll",
       .releasedWithinRetries = true},
      {.label = "read-only, kept so",
       .hold = Hold::ReadOnly,
       .item = L"lib\\core.dll",
       .releasedWithinRetries = false,
       .failure = "Failed to delete file '{}'"},
      {.label = "current directory, left",
       .hold = Hold::CurrentDirectory,
       .item = L"lib\\plugins\\",
       .releasedWithinRetries = true},
      {.label = "current directory, kept",
       .hold = Hold::CurrentDirectory,
       .item = L"lib\\plugins\\",
       .releasedWithinRetries = false,
       .failure = "Failed to remove directory '{}'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    LayOut();
    const std::wstring item = app_ + L"\\" + c.item;
    std::unique_ptr<Holder> holder;
    switch (c.hold) {
      case Hold::OpenWithoutDeleteSharing: {
        auto open = std::make_unique<OpenFile>(item);
        EXPECT_TRUE(open->Held());
        if (open->Held()) holder = std::move(open);
        break;
      }
      case Hold::ReadOnly:
        holder = std::make_unique<ReadOnlyFile>(item);
        break;
      case Hold::CurrentDirectory: {
        auto working = std::make_unique<WorkingIn>(item);
        EXPECT_TRUE(working->Started());
        if (working->Started()) holder = std::move(working);
        break;
      }
    }
    if (!holder) {
      Clean();  // nothing held: this case cannot run, the next ones still do
      continue;
    }

    if (c.releasedWithinRetries) {
      // Released a second into the run; the retries last five.
      std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        holder->Release();
      });
      auto [text, exitCode] = RunWorker(kCompleted);
      release.join();
      EXPECT_EQ(text, "Vorn Development Tools have been uninstalled.");
      EXPECT_EQ(exitCode, 0u);
      ExpectUninstalled();
    } else {
      std::string expected = c.failure;
      expected.replace(expected.find("{}"), 2, Narrow(item));
      auto [text, exitCode] = RunWorker(kFailed);
      EXPECT_EQ(text, expected);
      EXPECT_EQ(exitCode, 2u);
      EXPECT_FALSE(WaitForBox(kCompleted, 500).has_value());
      EXPECT_TRUE(PathExists(app_ + L"\\install.lst"));
      EXPECT_TRUE(PathExists(item));

      holder->Release();
      auto [secondText, secondExit] = RunWorker(kCompleted);
      EXPECT_EQ(secondText, "Vorn Development Tools have been uninstalled.");
      EXPECT_EQ(secondExit, 0u);
      ExpectUninstalled();
    }
    holder.reset();
    Clean();
  }
}

// A second uninstaller, started from the installation and left at its
// question, holds its own file: Windows refuses to delete a running
// program's image (access denied). Windows' Restart Manager would name that
// program in the failure box; Wine 8's answers every call with success and
// lists nobody, so there the box is as it is without names. The Restart
// Manager is loaded for that report alone, from the system folder, never
// from the staging folder, where a library of its name lies.
TEST_F(BusyItemsTest, AFileARunningProgramHoldsFailsWithTheBoxTheRestartManagerAllows) {
  LayOut();
  const std::wstring held = app_ + L"\\bin\\VornUninstall.exe";
  ASSERT_TRUE(::CopyFileW(UninstallerPath().c_str(), held.c_str(), FALSE));
  ASSERT_TRUE(WriteFileText(app_ + L"\\install.lst",
                            "bin\\\r\nbin\\vorn.exe\r\nbin\\VornUninstall.exe\r\nlib\\\r\n"
                            "lib\\plugins\\\r\nlib\\core.dll\r\nlib\\plugins\\a.dll\r\n"));
  auto holder = std::make_unique<ProgramRun>(held, std::map<std::string, std::string>{});
  ASSERT_TRUE(holder->Started());
  auto question = WaitForBox(kConfirm, kBoxWait);
  ASSERT_TRUE(question.has_value());

  auto run = StartStagedWorker(root_ + L"\\temp", app_, {PlantedLibrary()});
  ASSERT_TRUE(run->Started());
  auto box = WaitForBox(kFailed, kBoxWait);
  ASSERT_TRUE(box.has_value());
  const std::optional<std::wstring> library = LoadedFrom(run->Process(), L"rstrtmgr.dll");
  Press(*box, IDOK);
  EXPECT_EQ(box->text, "Failed to delete file '" + Narrow(held) + "'");
  EXPECT_EQ(run->WaitExit(kExitWait), 2u);
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(::lstrcmpiW(library->c_str(), (SystemFolder() + L"\\rstrtmgr.dll").c_str()), 0)
      << Narrow(*library);
  EXPECT_TRUE(PathExists(app_ + L"\\install.lst"));

  // Let go, the file goes; a run that reports no failure never loads it.
  Press(*question, IDNO);
  EXPECT_EQ(holder->WaitExit(kExitWait), 0u);
  auto second = StartStagedWorker(root_ + L"\\temp", app_, {PlantedLibrary()});
  auto done = WaitForBox(kCompleted, kBoxWait);
  ASSERT_TRUE(done.has_value());
  EXPECT_FALSE(LoadedFrom(second->Process(), L"rstrtmgr.dll").has_value());
  Press(*done, IDOK);
  EXPECT_EQ(second->WaitExit(kExitWait), 0u);
  ExpectUninstalled();
}

}  // namespace
}  // namespace vorn_test
