// The demo, Windows side: lays out a sample installation of Vorn Development
// Tools, uninstalls it as a user would and tells what happened.
// Arguments: the uninstaller, the companion, a Unix folder for screenshots.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wine/wine_support.h"

using namespace vorn_test;  // NOLINT(google-build-using-namespace)

namespace {

const std::wstring kApp = L"C:\\Vorn Development Tools";
const std::wstring kKey = L"Software\\Vorn\\Development Tools";

// The flush after each line keeps the report in step with the uninstall even when stdout is a pipe
// or file, which the C library would otherwise buffer in blocks.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// An unset variable reads "(none)", which keeps it apart from one set to empty text.
std::string UserValue(const std::wstring& name) {
  const auto value = UserVariable(name);
  return value ? Narrow(*value) : "(none)";
}

void Show(const char* title) {
  Say(std::string("  ") + title + ":");
  const auto tree = ListTree(kApp);
  if (tree.empty()) Say("    (installation folder gone)");
  for (const auto& entry : tree) Say("    " + entry);
  Say("    HKCU\\" + Narrow(kKey) + ": " + (UserKeyExists(kKey) ? "present" : "gone"));
  Say("    user Path: " + UserValue(L"Path"));
  Say("    VORN_HOME: " + UserValue(L"VORN_HOME"));
}

// Waits up to 30 seconds for the box and returns nothing when it never shows, so the caller
// decides whether that ends the demo. With shots given, n numbers the picture: caption "A b?" and
// n = 1 give "1-A_b_.png".
std::optional<Box> Answer(const char* caption, int button, const std::string& shots, int n) {
  auto box = WaitForBox(caption, 30000);
  if (!box) return box;
  Say(std::string("  box \"") + caption + "\": " + box->text);
  if (!shots.empty()) {
    const std::string png = shots + "/" + std::to_string(n) + "-" + caption + ".png";
    for (char& c : const_cast<std::string&>(png)) {
      if (c == ' ' || c == '?') c = '_';
    }
    // The picture has to come before the press, since the press answers the box.
    if (Screenshot(png, box->window)) Say("    screenshot: " + png);
  }
  Press(*box, button);
  return box;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring uninstaller = argv[1];
  const std::wstring companion = argv[2];
  const std::string shots = argc > 3 ? Narrow(argv[3]) : "";

  Say("== laying out a sample installation in " + Narrow(kApp));
  RemoveTree(kApp);
  MakeDirs(kApp + L"\\bin");
  ::CopyFileW(uninstaller.c_str(), (kApp + L"\\bin\\VornUninstall.exe").c_str(), FALSE);
  ::CopyFileW(companion.c_str(), (kApp + L"\\bin\\VornInstallElevated.exe").c_str(), FALSE);
  for (const wchar_t* file :
       {L"bin\\vorn.exe", L"bin\\vornc.exe", L"lib\\vorn-core.dll", L"lib\\plugins\\lint.dll",
        L"share\\doc\\README.txt", L"share\\templates\\hello.vn"}) {
    WriteFileText(kApp + L"\\" + file, "installed by the product's installer");
  }
  // This file is left out of install.lst below, so the "after" listing shows what becomes of a
  // file the list does not name.
  WriteFileText(kApp + L"\\settings.toml", "theme = \"dark\"\n");
  MakeUserKey(kKey);
  SetUserVariable(L"VORN_HOME", kApp);
  // Path gets two entries but the list names only the second, so the final report shows whether
  // C:\Tools outlives the removal.
  SetUserVariable(L"Path", L"C:\\Tools;" + kApp + L"\\bin");
  WriteFileText(kApp + L"\\install.lst",
                "bin\\\r\nbin\\vorn.exe\r\nbin\\vornc.exe\r\nbin\\VornUninstall.exe\r\n"
                "bin\\VornInstallElevated.exe\r\nlib\\\r\nlib\\plugins\\\r\nlib\\vorn-core.dll\r\n"
                "lib\\plugins\\lint.dll\r\nshare\\\r\nshare\\doc\\\r\nshare\\doc\\README.txt\r\n"
                "share\\templates\\\r\nshare\\templates\\hello.vn\r\n"
                "HKCU:" +
                    Narrow(kKey) + "\r\nUSERPATH:" + Narrow(kApp) +
                    "\\bin\r\n"
                    "USERENV:VORN_HOME\r\n");
  Show("before");

  Say("== the user starts bin\\VornUninstall.exe");
  ProgramRun run(kApp + L"\\bin\\VornUninstall.exe", {});
  if (!Answer(kConfirm, IDYES, shots, 1)) return 1;
  Say("    answered Yes");
  const auto launcherExit = run.WaitExit(30000);
  Say("  launcher exit code: " + (launcherExit ? std::to_string(*launcherExit) : "?"));
  wchar_t temp[MAX_PATH];
  const DWORD n = ::GetTempPathW(MAX_PATH, temp);
  // The launcher exits without waiting for the worker, so the worker is looked up by folder and
  // program name. GetTempPathW ends its result with a backslash and leaves the terminator out of
  // n, so n - 1 drops just that backslash.
  HANDLE worker = run.WaitForProcess(std::wstring(temp, n - 1), L"VornUninstall.exe", 30000);
  if (worker == nullptr) return 1;
  const std::wstring staged = ProgramRun::ImagePath(worker);
  Say("  worker (staged copy): " + Narrow(staged));
  // The failure box is looked for only after the wait for the completion box has run out, so a
  // failed uninstall is answered about 30 seconds late.
  if (!Answer(kCompleted, IDOK, shots, 2)) Answer(kFailed, IDOK, shots, 2);
  const auto workerExit = ProgramRun::WaitExitOf(worker, 60000);
  Say("  worker exit code: " + (workerExit ? std::to_string(*workerExit) : "?"));
  Show("after");

  bool gone = false;
  // The staged copy is deleted separately from the worker's own exit, so its file may outlast the
  // process for a while. 200 tries, 100 ms apart, allow about 20 seconds.
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = !PathExists(staged);
    if (!gone) ::Sleep(100);
  }
  Say(std::string("  staged uninstaller ") +
      (gone ? "deleted by the hidden command" : "still there"));
  // Success needs both a worker exit code of 0 and the staged copy gone; a worker that gave no
  // exit code in time counts as 1.
  return workerExit.value_or(1) == 0 && gone ? 0 : 1;
}
