// The Restart Manager of the in-memory Windows: sessions, the files
// registered in them, and the programs that hold those files (Node::holders),
// with the codes Windows gives. A hold it does not see (Node::busyUntil, this
// process's own handles) is listed by nobody.
#include <algorithm>
#include <string>

#include "platform/fake/world.h"

namespace platform::fake {

namespace {

constexpr std::size_t kSessionsPerUser = 64;

RmSession* FindSession(DWORD number) {
  auto& sessions = TheWorld().rmSessions;
  auto it = std::find_if(sessions.begin(), sessions.end(),
                         [&](const RmSession& s) { return s.number == number; });
  return it == sessions.end() ? nullptr : &*it;
}

// The programs holding any file of the session, each once, in the order the
// files were registered.
std::vector<Holder> HoldersOf(const RmSession& session) {
  std::vector<Holder> found;
  for (const std::u16string& file : session.files) {
    const Lookup where = Resolve(file);
    if (!where.node) continue;
    for (const Holder& holder : where.node->holders) {
      const bool listed = std::any_of(found.begin(), found.end(), [&](const Holder& h) {
        return h.processId == holder.processId;
      });
      if (!listed) found.push_back(holder);
    }
  }
  return found;
}

void Fill(RM_PROCESS_INFO& info, const Holder& holder) {
  info = RM_PROCESS_INFO{};
  info.Process.dwProcessId = holder.processId;
  // Windows cuts a longer name to its array.
  const std::size_t n = std::min<std::size_t>(holder.appName.size(), kCchRmMaxAppName);
  std::copy_n(holder.appName.begin(), n, info.strAppName);
  info.strAppName[n] = 0;
  info.ApplicationType =
      holder.appName.empty() ? RM_APP_TYPE::RmUnknownApp : RM_APP_TYPE::RmMainWindow;
  info.AppStatus = 1;  // running
  info.TSSessionId = 1;
}

}  // namespace
}  // namespace platform::fake

namespace platform {

using namespace fake;  // NOLINT(google-build-using-namespace): the fake's own internals

DWORD RmStartSession(DWORD* sessionHandle, DWORD sessionFlags, char16_t* sessionKey) {
  if (auto code = Enter(Op::RmStartSession, {})) return *code;
  if (sessionHandle == nullptr || sessionKey == nullptr || sessionFlags != 0) {
    return kErrorBadArguments;
  }
  World& w = TheWorld();
  if (w.rmSessions.size() >= kSessionsPerUser) return kErrorMaxSessionsReached;
  const DWORD number = w.nextRmSession++;
  w.rmSessions.push_back({.number = number, .files = {}});
  // The key names the session to other processes: 32 hexadecimal digits.
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (UINT i = 0; i < kCchRmSessionKey; ++i) {
    sessionKey[i] = kDigits[(number >> ((i % 8) * 4)) & 0xF];
  }
  sessionKey[kCchRmSessionKey] = 0;
  *sessionHandle = number;
  return kErrorSuccess;
}

DWORD RmRegisterResources(DWORD sessionHandle, UINT fileCount, const char16_t* fileNames[],
                          UINT applicationCount, RM_UNIQUE_PROCESS* applications, UINT serviceCount,
                          const char16_t* serviceNames[]) {
  const std::string detail =
      fileCount > 0 && fileNames != nullptr ? Narrow(fileNames[0]) : std::string();
  if (auto code = Enter(Op::RmRegisterResources, detail)) return *code;
  if ((fileCount > 0 && fileNames == nullptr) ||
      (applicationCount > 0 && applications == nullptr) ||
      (serviceCount > 0 && serviceNames == nullptr)) {
    return kErrorBadArguments;
  }
  RmSession* session = FindSession(sessionHandle);
  if (session == nullptr) return kErrorInvalidHandle;
  for (UINT i = 0; i < fileCount; ++i) {
    if (fileNames[i] == nullptr) return kErrorBadArguments;
    session->files.emplace_back(fileNames[i]);
  }
  // Programs and services are registered by the logic never; the model
  // takes them and lists nothing for them.
  return kErrorSuccess;
}

DWORD RmGetList(DWORD sessionHandle, UINT* procInfoNeeded, UINT* procInfo,
                RM_PROCESS_INFO* affectedApps, DWORD* rebootReasons) {
  if (auto code = Enter(Op::RmGetList, {}, procInfo != nullptr ? *procInfo : 0)) return *code;
  if (procInfoNeeded == nullptr || procInfo == nullptr || rebootReasons == nullptr ||
      (*procInfo > 0 && affectedApps == nullptr)) {
    return kErrorBadArguments;
  }
  RmSession* session = FindSession(sessionHandle);
  if (session == nullptr) return kErrorInvalidHandle;
  const std::vector<Holder> holders = HoldersOf(*session);
  *procInfoNeeded = static_cast<UINT>(holders.size());
  *rebootReasons = 0;  // RmRebootReasonNone
  if (*procInfo < holders.size()) return kErrorMoreData;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    Fill(affectedApps[i], holders[i]);
  }
  *procInfo = static_cast<UINT>(holders.size());
  return kErrorSuccess;
}

DWORD RmEndSession(DWORD sessionHandle) {
  if (auto code = Enter(Op::RmEndSession, std::to_string(sessionHandle))) return *code;
  auto& sessions = TheWorld().rmSessions;
  const auto removed = std::erase_if(
      sessions, [&](const RmSession& session) { return session.number == sessionHandle; });
  return removed != 0 ? kErrorSuccess : kErrorInvalidHandle;
}

}  // namespace platform
