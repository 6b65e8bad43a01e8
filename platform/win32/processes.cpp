#include "platform/win32/wide.h"

// After <windows.h>, which it needs.
#include <shellapi.h>

namespace platform {

using win32::W;

const char16_t* GetCommandLineW() { return reinterpret_cast<const char16_t*>(::GetCommandLineW()); }

UINT GetSystemDirectoryW(char16_t* buffer, UINT size) {
  return ::GetSystemDirectoryW(W(buffer), size);
}

DWORD GetModuleFileNameW(HANDLE module, char16_t* filename, DWORD size) {
  return ::GetModuleFileNameW(static_cast<HMODULE>(module), W(filename), size);
}

BOOL SetDefaultDllDirectories(DWORD directoryFlags) {
  return ::SetDefaultDllDirectories(directoryFlags);
}

BOOL CreateProcessW(const char16_t* application, char16_t* commandLine, void* processSecurity,
                    void* threadSecurity, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, const char16_t* currentDirectory, STARTUPINFOW* startup,
                    PROCESS_INFORMATION* info) {
  ::STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = startup->dwFlags;
  si.wShowWindow = startup->wShowWindow;
  ::PROCESS_INFORMATION pi{};
  BOOL ok = ::CreateProcessW(W(application), W(commandLine),
                             static_cast<LPSECURITY_ATTRIBUTES>(processSecurity),
                             static_cast<LPSECURITY_ATTRIBUTES>(threadSecurity), inheritHandles,
                             creationFlags, environment, W(currentDirectory), &si, &pi);
  info->hProcess = pi.hProcess;
  info->hThread = pi.hThread;
  info->dwProcessId = pi.dwProcessId;
  info->dwThreadId = pi.dwThreadId;
  return ok;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  ::SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = info->fMask;
  sei.hwnd = static_cast<::HWND>(info->hwnd);
  sei.lpVerb = W(info->lpVerb);
  sei.lpFile = W(info->lpFile);
  sei.lpParameters = W(info->lpParameters);
  sei.lpDirectory = W(info->lpDirectory);
  sei.nShow = info->nShow;
  BOOL ok = ::ShellExecuteExW(&sei);
  info->hProcess = sei.hProcess;
  return ok;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return ::WaitForSingleObject(handle, milliseconds);
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  ::DWORD code = 0;
  BOOL ok = ::GetExitCodeProcess(process, &code);
  *exitCode = code;
  return ok;
}

}  // namespace platform
