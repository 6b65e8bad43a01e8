// Helpers for the tests that only run under Wine: the built programs, a
// sample installation, and a user at the keyboard (message boxes found by
// caption, read and answered).
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_test {

// The built programs, from VORN_UNINSTALL_EXE and VORN_COMPANION_EXE (Unix
// paths, reached through Wine's Z: drive); empty when unset.
std::wstring UninstallerPath();
std::wstring CompanionPath();

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

bool WriteFileText(const std::wstring& path, const std::string& content);
std::optional<std::string> ReadFileText(const std::wstring& path);
bool PathExists(const std::wstring& path);
void MakeDirs(const std::wstring& folder);
// Removes folder and all below it; links go as entries, never entered.
void RemoveTree(const std::wstring& folder);
// Every entry below folder, relative, sorted; folders end in "\".
std::vector<std::string> ListTree(const std::wstring& folder);

// Values of HKCU\Environment and keys below HKCU.
void SetUserVariable(const std::wstring& name, const std::wstring& value);
std::optional<std::wstring> UserVariable(const std::wstring& name);
bool UserKeyExists(const std::wstring& subKey);
void MakeUserKey(const std::wstring& subKey);

// Saves a value of HKCU\Environment and puts it back (or deletes it again).
class SavedUserVariable {
 public:
  explicit SavedUserVariable(std::wstring name);
  ~SavedUserVariable();
  SavedUserVariable(const SavedUserVariable&) = delete;
  SavedUserVariable& operator=(const SavedUserVariable&) = delete;

 private:
  std::wstring name_;
  bool existed_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> data_;
};

// The captions of the uninstaller's boxes.
inline constexpr const char* kConfirm = "UNINSTALL VORN?";
inline constexpr const char* kCompleted = "UNINSTALL COMPLETED";
inline constexpr const char* kFailed = "UNINSTALL FAILED";

// A message box on screen.
struct Box {
  HWND window = nullptr;
  std::string caption;
  std::string text;
};

// A program started the way a user would, inside a job so that the programs
// it starts in turn can be followed too.
class ProgramRun {
 public:
  // Starts exe (then arguments, if any) with the environment of this process
  // plus extra (NAME=value), in workDir when one is given.
  ProgramRun(const std::wstring& exe, const std::map<std::string, std::string>& extra,
             const std::wstring& arguments = {}, const std::wstring& workDir = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  [[nodiscard]] bool Started() const { return process_ != nullptr; }
  [[nodiscard]] HANDLE Process() const { return process_; }
  // Ends the started program at once, as a crash or a power cut would.
  bool Terminate() { return process_ != nullptr && ::TerminateProcess(process_, 99) != 0; }
  // Waits for the started program; its exit code, or nothing on time-out.
  std::optional<DWORD> WaitExit(DWORD milliseconds);

  // The next process started inside the job whose image lies below folder
  // and is named name; kept open so its exit code can be read after it ends.
  HANDLE WaitForProcess(const std::wstring& folder, const std::wstring& name, DWORD milliseconds);
  static std::optional<DWORD> WaitExitOf(HANDLE process, DWORD milliseconds);
  static std::wstring ImagePath(HANDLE process);

 private:
  HANDLE job_ = nullptr;
  HANDLE port_ = nullptr;
  HANDLE process_ = nullptr;
  std::vector<HANDLE> children_;
};

// Starts the worker stage on installDir as the launcher would: the built
// uninstaller and companion copied into a new folder below temp, run from
// temp (also its TMP and TEMP) with installDir as its argument. The files
// alongside are copied into that folder too, under their own names.
std::unique_ptr<ProgramRun> StartStagedWorker(const std::wstring& temp,
                                              const std::wstring& installDir,
                                              const std::vector<std::wstring>& alongside = {});

// Waits for a box with this caption; nullopt on time-out.
std::optional<Box> WaitForBox(const std::string& caption, DWORD milliseconds);
// Clicks a button of a box (IDYES, IDNO, IDOK) and waits for it to close.
bool Press(const Box& box, int button);
// Answers every box of the uninstaller still open (OK, else No): a failed
// check may leave one, and a later run must not take it for its own.
void CloseLeftoverBoxes();
// Wine maps a Windows path to its Unix path; nothing when not under Wine.
std::optional<std::string> UnixPath(const std::wstring& path);
// Starts a Unix program given by its path (Wine starts those). Wine gives no
// handle to wait on, so callers wait for what the program does.
bool RunUnix(std::wstring command);

// Saves the screen as a PNG through the Unix side (demo only); false if it
// cannot. Given a window, only the part of the screen it covers, with a
// margin of 8 pixels, as the pictures in docs/.
bool Screenshot(const std::string& unixPngPath, HWND window = nullptr);

}  // namespace vorn_test
