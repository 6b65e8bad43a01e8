// Process start and started processes of the in-memory Windows. Started
// processes run nothing: a test's launch handler decides their exit code and
// may change the world as they would.
#include <algorithm>

#include "platform/fake/world.h"

namespace platform::fake {

namespace {

BOOL Fail(DWORD code) {
  TheWorld().lastError = code;
  return 0;
}

// Keeps an argument that was not given apart from an empty one: null becomes nullopt, while ""
// stays an empty string, so a test can tell which the caller passed.
std::optional<std::string> Optional(const char16_t* text) {
  if (text == nullptr) return std::nullopt;
  return Narrow(text);
}

// The launch is recorded first, so a handler sees it in Launches().
DWORD Run(ProcessLaunch launch) {
  World& w = TheWorld();
  w.launches.push_back(std::move(launch));
  LaunchHandler handler = w.launch;  // a handler may replace itself
  // Without a handler every launch ends with exit code 0.
  return handler ? handler(w.launches.back()) : 0;
}

// The exit code is fixed when the handle is made, so the process counts as finished before its
// starter returns.
HANDLE NewProcess(DWORD exitCode) {
  HandleEntry entry{.kind = HandleEntry::Kind::Process};
  entry.exitCode = exitCode;
  return NewHandle(std::move(entry));
}

}  // namespace
}  // namespace platform::fake

namespace platform {

using namespace fake;  // NOLINT(google-build-using-namespace): the fake's own internals

// Points into the world's own string, so the result holds only as long as that string is not
// changed.
const char16_t* GetCommandLineW() { return TheWorld().commandLine.c_str(); }

UINT GetSystemDirectoryW(char16_t* buffer, UINT size) {
  if (auto code = Enter(Op::GetSystemDirectoryW, {}, size)) {
    TheWorld().lastError = *code;
    return 0;
  }
  const std::u16string& system = TheWorld().systemDirectory;
  // Too small a buffer is left untouched and the needed size, terminator included, is returned; on
  // success the terminator is not counted.
  if (system.size() + 1 > size) return static_cast<UINT>(system.size() + 1);
  std::copy(system.begin(), system.end(), buffer);
  buffer[system.size()] = 0;
  return static_cast<UINT>(system.size());
}

DWORD GetModuleFileNameW(HANDLE /*module*/, char16_t* filename, DWORD size) {
  if (auto code = Enter(Op::GetModuleFileNameW, {})) {
    TheWorld().lastError = *code;
    return 0;
  }
  const std::u16string& path = TheWorld().modulePath;
  // Must come before the cut below, where size - 1 would wrap around for 0.
  if (size == 0) return 0;
  // As Windows does: a path that does not fit is cut, NUL-terminated, and the
  // call returns the buffer size with ERROR_INSUFFICIENT_BUFFER.
  if (path.size() >= size) {
    // A path of 10 units in a buffer of 10 keeps 9 units and the terminator and returns 10; it
    // needs a size of 11 to fit.
    std::copy_n(path.begin(), size - 1, filename);
    filename[size - 1] = 0;
    TheWorld().lastError = kErrorInsufficientBuffer;
    return size;
  }
  std::copy(path.begin(), path.end(), filename);
  filename[path.size()] = 0;
  TheWorld().lastError = kErrorSuccess;
  return static_cast<DWORD>(path.size());
}

// Only records the flags for a test to look at. It does not go through Enter and leaves lastError
// alone.
BOOL SetDefaultDllDirectories(DWORD directoryFlags) {
  TheWorld().dllDirectories = directoryFlags;
  return 1;
}

// Records the arguments, lets Run decide the exit code, then hands out the handles. commandLine,
// startup and info must not be null. If Enter refuses, nothing is recorded and info stays as it
// was.
BOOL CreateProcessW(const char16_t* application, char16_t* commandLine, void* processSecurity,
                    void* threadSecurity, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, const char16_t* currentDirectory, STARTUPINFOW* startup,
                    PROCESS_INFORMATION* info) {
  if (auto code = Enter(Op::CreateProcessW, Narrow(commandLine))) return Fail(*code);
  ProcessLaunch launch{.viaShell = false};
  launch.application = Optional(application);
  launch.commandLine = Narrow(commandLine);
  launch.processSecurity = processSecurity;
  launch.threadSecurity = threadSecurity;
  launch.inheritHandles = inheritHandles;
  launch.creationFlags = creationFlags;
  launch.environment = environment;
  launch.currentDirectory = Optional(currentDirectory);
  launch.startup = *startup;
  const DWORD exitCode = Run(std::move(launch));
  info->hProcess = NewProcess(exitCode);
  info->hThread = NewHandle(HandleEntry{.kind = HandleEntry::Kind::Thread});
  // The ids are the same for every process, so only the handles tell two launches apart.
  info->dwProcessId = 100;
  info->dwThreadId = 101;
  // Set after Run, because a handler may call functions that change lastError.
  TheWorld().lastError = kErrorSuccess;
  return 1;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (auto code = Enter(Op::ShellExecuteExW, Narrow(info->lpFile))) {
    info->hProcess = nullptr;
    return Fail(*code);
  }
  ProcessLaunch launch{.viaShell = true};
  launch.mask = info->fMask;
  launch.owner = info->hwnd;
  launch.verb = Optional(info->lpVerb);
  launch.file = Narrow(info->lpFile);
  launch.parameters = Optional(info->lpParameters);
  launch.directory = Optional(info->lpDirectory);
  launch.show = info->nShow;
  const DWORD exitCode = Run(std::move(launch));
  // Only a caller that asked for the handle through the mask gets one, and must close it. For
  // others the exit code is dropped, though the launch is still recorded.
  info->hProcess = (info->fMask & kSeeMaskNoCloseProcess) ? NewProcess(exitCode) : nullptr;
  TheWorld().lastError = kErrorSuccess;
  return 1;
}

// Returns at once whatever the timeout, since the exit code was settled at launch. Process and
// thread handles can be waited for; any other fails.
DWORD WaitForSingleObject(HANDLE handle, DWORD /*milliseconds*/) {
  if (auto code = Enter(Op::WaitForSingleObject, {})) {
    TheWorld().lastError = *code;
    return kWaitFailed;
  }
  if (FindHandle(handle, HandleEntry::Kind::Process) == nullptr &&
      FindHandle(handle, HandleEntry::Kind::Thread) == nullptr) {
    TheWorld().lastError = kErrorInvalidHandle;
    return kWaitFailed;
  }
  return kWaitObject0;
}

// The code can be read without waiting first. On failure exitCode is not written.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  if (auto code = Enter(Op::GetExitCodeProcess, {})) return Fail(*code);
  HandleEntry* entry = FindHandle(process, HandleEntry::Kind::Process);
  if (entry == nullptr) return Fail(kErrorInvalidHandle);
  *exitCode = entry->exitCode;
  return 1;
}

}  // namespace platform
