// The Restart Manager, loaded when first asked for and only from the system
// folder. Linking it would add rstrtmgr.dll to the executable's imports, and
// the loader would then also look for it in the folder the worker runs from:
// the staging folder, where anyone who can write to the temp folder could put
// one of that name.
#include "platform/win32/wide.h"

// After <windows.h>, which it needs.
#include <restartmanager.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform {

using win32::W;

namespace {

struct RestartManager {
  decltype(&::RmStartSession) start = nullptr;
  decltype(&::RmRegisterResources) registerResources = nullptr;
  decltype(&::RmGetList) getList = nullptr;
  decltype(&::RmEndSession) end = nullptr;
  DWORD missing = ERROR_SUCCESS;  // why the functions are not there
};

template <typename Function>
bool Find(HMODULE module, const char* name, Function& function) {
  // Through the generic function type, which every function pointer may be
  // cast to and from without a warning about their differing signatures.
  function =
      reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
  return function != nullptr;
}

// Loaded once and kept for the life of the process: a session's functions
// must not go away under it.
const RestartManager& Loaded() {
  static const RestartManager manager = [] {
    RestartManager found;
    const HMODULE module = ::LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
      found.missing = ::GetLastError();
      if (found.missing == ERROR_SUCCESS) found.missing = ERROR_MOD_NOT_FOUND;
      return found;
    }
    if (!Find(module, "RmStartSession", found.start) ||
        !Find(module, "RmRegisterResources", found.registerResources) ||
        !Find(module, "RmGetList", found.getList) || !Find(module, "RmEndSession", found.end)) {
      found = RestartManager{.missing = ERROR_PROC_NOT_FOUND};
    }
    return found;
  }();
  return manager;
}

}  // namespace

DWORD RmStartSession(DWORD* sessionHandle, DWORD sessionFlags, char16_t* sessionKey) {
  const RestartManager& rm = Loaded();
  if (rm.start == nullptr) return rm.missing;
  ::DWORD session = 0;
  const DWORD rc =
      rm.start(sessionHandle != nullptr ? &session : nullptr, sessionFlags, W(sessionKey));
  if (sessionHandle != nullptr) *sessionHandle = session;
  return rc;
}

DWORD RmRegisterResources(DWORD sessionHandle, UINT fileCount, const char16_t* fileNames[],
                          UINT applicationCount, RM_UNIQUE_PROCESS* applications, UINT serviceCount,
                          const char16_t* serviceNames[]) {
  const RestartManager& rm = Loaded();
  if (rm.registerResources == nullptr) return rm.missing;
  std::vector<::RM_UNIQUE_PROCESS> processes(applicationCount);
  for (UINT i = 0; i < applicationCount && applications != nullptr; ++i) {
    processes[i].dwProcessId = applications[i].dwProcessId;
    processes[i].ProcessStartTime.dwLowDateTime = applications[i].ProcessStartTime.dwLowDateTime;
    processes[i].ProcessStartTime.dwHighDateTime = applications[i].ProcessStartTime.dwHighDateTime;
  }
  return rm.registerResources(sessionHandle, fileCount, reinterpret_cast<LPCWSTR*>(fileNames),
                              applicationCount,
                              applications != nullptr ? processes.data() : nullptr, serviceCount,
                              reinterpret_cast<LPCWSTR*>(serviceNames));
}

DWORD RmGetList(DWORD sessionHandle, UINT* procInfoNeeded, UINT* procInfo,
                RM_PROCESS_INFO* affectedApps, DWORD* rebootReasons) {
  const RestartManager& rm = Loaded();
  if (rm.getList == nullptr) return rm.missing;
  const UINT room = procInfo != nullptr && affectedApps != nullptr ? *procInfo : 0;
  std::vector<::RM_PROCESS_INFO> found(room);
  ::DWORD reasons = rebootReasons != nullptr ? *rebootReasons : 0;
  const DWORD rc = rm.getList(sessionHandle, procInfoNeeded, procInfo,
                              affectedApps != nullptr ? found.data() : nullptr,
                              rebootReasons != nullptr ? &reasons : nullptr);
  if (rebootReasons != nullptr) *rebootReasons = reasons;
  if (rc != ERROR_SUCCESS || affectedApps == nullptr) return rc;
  const UINT filled = procInfo != nullptr && *procInfo < room ? *procInfo : room;
  for (UINT i = 0; i < filled; ++i) {
    const ::RM_PROCESS_INFO& from = found[i];
    RM_PROCESS_INFO& to = affectedApps[i];
    to.Process.dwProcessId = from.Process.dwProcessId;
    to.Process.ProcessStartTime.dwLowDateTime = from.Process.ProcessStartTime.dwLowDateTime;
    to.Process.ProcessStartTime.dwHighDateTime = from.Process.ProcessStartTime.dwHighDateTime;
    static_assert(sizeof to.strAppName == sizeof from.strAppName);
    static_assert(sizeof to.strServiceShortName == sizeof from.strServiceShortName);
    std::copy(std::begin(from.strAppName), std::end(from.strAppName), std::begin(to.strAppName));
    std::copy(std::begin(from.strServiceShortName), std::end(from.strServiceShortName),
              std::begin(to.strServiceShortName));
    to.ApplicationType = static_cast<RM_APP_TYPE>(from.ApplicationType);
    to.AppStatus = from.AppStatus;
    to.TSSessionId = from.TSSessionId;
    to.bRestartable = from.bRestartable;
  }
  return rc;
}

DWORD RmEndSession(DWORD sessionHandle) {
  const RestartManager& rm = Loaded();
  if (rm.end == nullptr) return rm.missing;
  return rm.end(sessionHandle);
}

}  // namespace platform
