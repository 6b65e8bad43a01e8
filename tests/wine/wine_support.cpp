#include "tests/wine/wine_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"

namespace vorn_test {

namespace {

std::wstring FromUnixEnv(const char* name) {
  const char* unix = std::getenv(name);
  if (unix == nullptr || *unix == 0) return {};
  std::wstring path = L"Z:" + Wide(unix);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

void Walk(const std::wstring& folder, const std::string& prefix, std::vector<std::string>& out) {
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string path = prefix + Narrow(name) + (dir ? "\\" : "");
    out.push_back(path);
    if (dir && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      Walk(folder + L"\\" + name, path, out);
    }
  } while (::FindNextFileW(h, &data));
  ::FindClose(h);
}

// The environment block of this process with extra variables set.
std::wstring EnvironmentWith(const std::map<std::string, std::string>& extra) {
  std::map<std::wstring, std::wstring> vars;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p != 0; p += wcslen(p) + 1) {
    std::wstring entry = p;
    const auto eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  ::FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : extra) vars[Wide(name)] = Wide(value);
  std::wstring out;
  for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
  out += L'\0';
  return out;
}

}  // namespace

std::wstring UninstallerPath() { return FromUnixEnv("VORN_UNINSTALL_EXE"); }
std::wstring CompanionPath() { return FromUnixEnv("VORN_COMPANION_EXE"); }

std::wstring Wide(std::string_view utf8) {
  const std::u16string w = VnBase::Utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

std::string Narrow(std::wstring_view wide) {
  return VnBase::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

bool WriteFileText(const std::wstring& path, const std::string& content) {
  MakeDirs(path.substr(0, path.find_last_of(L'\\')));
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  ::CloseHandle(h);
  return ok && written == content.size();
}

std::optional<std::string> ReadFileText(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  ::CloseHandle(h);
  return out;
}

bool PathExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeDirs(const std::wstring& folder) {
  for (std::size_t i = 3; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == L'\\') {
      ::CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
  }
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        ::RemoveDirectoryW(path.c_str());
        ::DeleteFileW(path.c_str());
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(h, &data));
    ::FindClose(h);
  }
  ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryW(folder.c_str());
}

void SetUserVariable(const std::wstring& name, const std::wstring& value) {
  HKEY key = nullptr;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
  ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}

std::optional<std::wstring> UserVariable(const std::wstring& name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t buffer[4096] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  const LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer);
}

bool UserKeyExists(const std::wstring& subKey) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

void MakeUserKey(const std::wstring& subKey) {
  HKEY key = nullptr;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
  ::RegCloseKey(key);
}

SavedUserVariable::SavedUserVariable(std::wstring name) : name_(std::move(name)) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return;
  }
  DWORD size = 0;
  if (::RegQueryValueExW(key, name_.c_str(), nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
    data_.resize(size);
    ::RegQueryValueExW(key, name_.c_str(), nullptr, &type_, data_.data(), &size);
    existed_ = true;
  }
  ::RegCloseKey(key);
}

SavedUserVariable::~SavedUserVariable() {
  HKEY key = nullptr;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
  if (existed_) {
    ::RegSetValueExW(key, name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    ::RegDeleteValueW(key, name_.c_str());
  }
  ::RegCloseKey(key);
}

std::vector<std::string> ListTree(const std::wstring& folder) {
  std::vector<std::string> out;
  Walk(folder, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

ProgramRun::ProgramRun(const std::wstring& exe, const std::map<std::string, std::string>& extra,
                       const std::wstring& arguments, const std::wstring& workDir) {
  job_ = ::CreateJobObjectW(nullptr, nullptr);
  port_ = ::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
  link.CompletionKey = job_;
  link.CompletionPort = port_;
  ::SetInformationJobObject(job_, JobObjectAssociateCompletionPortInformation, &link, sizeof link);

  std::wstring environment = EnvironmentWith(extra);
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Under load Wine now and then fails to start a program at all; the
  // program never ran, so starting it again tests nothing less. Each failure
  // is told, so that one that stays can be told apart.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(500);
    started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                               workDir.empty() ? nullptr : workDir.c_str(), &si, &pi) != 0;
    if (!started) {
      std::fprintf(stderr, "CreateProcessW failed with %lu\n", ::GetLastError());
    }
  }
  if (!started) return;
  ::AssignProcessToJobObject(job_, pi.hProcess);
  ::ResumeThread(pi.hThread);
  ::CloseHandle(pi.hThread);
  process_ = pi.hProcess;
}

ProgramRun::~ProgramRun() {
  for (HANDLE h : children_) ::CloseHandle(h);
  if (process_ != nullptr) ::CloseHandle(process_);
  if (port_ != nullptr) ::CloseHandle(port_);
  if (job_ != nullptr) ::CloseHandle(job_);
}

std::optional<DWORD> ProgramRun::WaitExit(DWORD milliseconds) {
  return WaitExitOf(process_, milliseconds);
}

std::optional<DWORD> ProgramRun::WaitExitOf(HANDLE process, DWORD milliseconds) {
  if (process == nullptr || ::WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return std::nullopt;
  return code;
}

std::wstring ProgramRun::ImagePath(HANDLE process) {
  wchar_t buffer[MAX_PATH * 4];
  DWORD size = static_cast<DWORD>(std::size(buffer));
  if (!::QueryFullProcessImageNameW(process, 0, buffer, &size)) return {};
  return std::wstring(buffer, size);
}

HANDLE ProgramRun::WaitForProcess(const std::wstring& folder, const std::wstring& name,
                                  DWORD milliseconds) {
  auto lower = [](std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), ::towlower);
    return text;
  };
  const std::wstring wantedFolder = lower(folder + L"\\");
  const std::wstring wantedName = lower(L"\\" + name);
  const DWORD deadline = ::GetTickCount() + milliseconds;
  for (;;) {
    const DWORD now = ::GetTickCount();
    if (static_cast<LONG>(deadline - now) <= 0) return nullptr;
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED detail = nullptr;
    if (!::GetQueuedCompletionStatus(port_, &message, &key, &detail, deadline - now)) continue;
    if (message != JOB_OBJECT_MSG_NEW_PROCESS) continue;
    const auto pid = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(detail));
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) continue;
    const std::wstring image = lower(ImagePath(process));
    if (image.starts_with(wantedFolder) && image.ends_with(wantedName)) {
      children_.push_back(process);
      return process;
    }
    ::CloseHandle(process);
  }
}

std::unique_ptr<ProgramRun> StartStagedWorker(const std::wstring& temp,
                                              const std::wstring& installDir,
                                              const std::vector<std::wstring>& alongside) {
  static std::atomic<int> stagings{0};
  const std::wstring folder = temp + L"\\stage" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(stagings++);
  MakeDirs(folder);
  const std::wstring staged = folder + L"\\VornUninstall.exe";
  ::CopyFileW(UninstallerPath().c_str(), staged.c_str(), FALSE);
  ::CopyFileW(CompanionPath().c_str(), (folder + L"\\VornInstallElevated.exe").c_str(), FALSE);
  for (const std::wstring& file : alongside) {
    ::CopyFileW(file.c_str(), (folder + file.substr(file.find_last_of(L'\\'))).c_str(), FALSE);
  }
  return std::make_unique<ProgramRun>(
      staged, std::map<std::string, std::string>{{"TMP", Narrow(temp)}, {"TEMP", Narrow(temp)}},
      L"\"" + installDir + L"\"", temp);
}

std::optional<Box> WaitForBox(const std::string& caption, DWORD milliseconds) {
  const std::wstring wideCaption = Wide(caption);
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND window = ::FindWindowW(L"#32770", wideCaption.c_str())) {
      wchar_t text[2048] = {};
      // The box's message is the static control with id 0xFFFF; it may be
      // filled a moment after the window appears.
      for (int i = 0; i < 50 && ::GetDlgItemTextW(window, 0xFFFF, text, 2048) == 0; ++i) {
        ::Sleep(20);
      }
      return Box{window, caption, Narrow(text)};
    }
    if (::GetTickCount() - start >= milliseconds) return std::nullopt;
    ::Sleep(50);
  }
}

bool Press(const Box& box, int button) {
  HWND control = ::GetDlgItem(box.window, button);
  ::PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
  for (int i = 0; i < 200; ++i) {
    if (!::IsWindow(box.window)) return true;
    ::Sleep(25);
  }
  return false;
}

void CloseLeftoverBoxes() {
  for (const char* caption : {kConfirm, kCompleted, kFailed}) {
    while (auto box = WaitForBox(caption, 0)) {
      if (!Press(*box, IDOK) && !Press(*box, IDNO)) break;
    }
  }
}

std::optional<std::string> UnixPath(const std::wstring& path) {
  using Fn = char* (*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (fn == nullptr) return std::nullopt;
  char* unix = fn(path.c_str());
  if (unix == nullptr) return std::nullopt;
  std::string out = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return out;
}

bool RunUnix(std::wstring command) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    return false;
  }
  // For a Unix program Wine gives no process handle, and its hThread is no
  // handle of ours: closing it closed whatever held that number (once, the
  // process's HKEY_CURRENT_USER).
  if (pi.hProcess == nullptr) return true;
  ::WaitForSingleObject(pi.hProcess, 5000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

bool Screenshot(const std::string& unixPngPath, HWND window) {
  // Without a window manager the screen's coordinates are Windows' own, and
  // Wine shows a window's client area alone: caption and frame are left to
  // the manager there is not.
  std::wstring crop;
  RECT area{};
  POINT origin{};
  if (window != nullptr && ::GetClientRect(window, &area) && ::ClientToScreen(window, &origin)) {
    ::OffsetRect(&area, origin.x, origin.y);
    constexpr LONG kMargin = 8;
    const LONG left = std::max(area.left - kMargin, 0L);
    const LONG top = std::max(area.top - kMargin, 0L);
    crop = L" -crop " + std::to_wstring(area.right + kMargin - left) + L"x" +
           std::to_wstring(area.bottom + kMargin - top) + L"+" + std::to_wstring(left) + L"+" +
           std::to_wstring(top) + L" +repage";
  }
  if (!RunUnix(L"/usr/bin/import -window root" + crop + L" \"" + Wide(unixPngPath) + L"\"")) {
    return false;
  }
  // The Unix program's handle does not tell when it ends: wait for the file.
  std::wstring windowsPath = L"Z:" + Wide(unixPngPath);
  std::replace(windowsPath.begin(), windowsPath.end(), L'/', L'\\');
  for (int i = 0; i < 100; ++i) {
    if (PathExists(windowsPath)) {
      ::Sleep(300);
      return true;
    }
    ::Sleep(100);
  }
  return false;
}

}  // namespace vorn_test
