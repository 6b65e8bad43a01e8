// Move-only ownership of the handles the boundary hands out.
//
// One template; each kind of handle brings a traits type that names its
// invalid value and its close function. The raw handle is reached only
// through Get() (borrow) or Release() (give up ownership); there is no
// implicit conversion.
#pragma once

#include <utility>

#include "platform/windows.h"

namespace platform {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept : value_(Traits::Invalid()) {}
  explicit UniqueHandle(Type value) noexcept : value_(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  [[nodiscard]] bool IsValid() const noexcept { return Traits::IsValid(value_); }
  [[nodiscard]] Type Get() const noexcept { return value_; }

  // For out-parameters: closes what is held and hands out the slot.
  [[nodiscard]] Type* Receive() noexcept {
    Reset();
    return &value_;
  }

  [[nodiscard]] Type Release() noexcept { return std::exchange(value_, Traits::Invalid()); }

  // Closing keeps the thread's last error: a handle that goes out of scope
  // between a failing call and the caller's GetLastError must not answer
  // for it.
  void Reset(Type value = Traits::Invalid()) noexcept {
    Type old = std::exchange(value_, value);
    if (!Traits::IsValid(old)) return;
    const DWORD lastError = GetLastError();
    Traits::Close(old);
    SetLastError(lastError);
  }

 private:
  Type value_;
};

// FindFirstFile(Ex)W listings: invalid is INVALID_HANDLE_VALUE.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return kInvalidHandleValue; }
  static bool IsValid(Type h) noexcept { return h != kInvalidHandleValue && h != nullptr; }
  static void Close(Type h) noexcept { FindClose(h); }
};

// CreateFileW results: invalid is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return kInvalidHandleValue; }
  static bool IsValid(Type h) noexcept { return h != kInvalidHandleValue && h != nullptr; }
  static void Close(Type h) noexcept { CloseHandle(h); }
};

// Process and thread handles: invalid is null.
struct ProcessHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != kInvalidHandleValue; }
  static void Close(Type h) noexcept { CloseHandle(h); }
};

// The thread handle that CreateProcessW gives beside the process handle.
struct ThreadHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != kInvalidHandleValue; }
  static void Close(Type h) noexcept { CloseHandle(h); }
};

// Access tokens (OpenProcessToken, DuplicateToken): invalid is null.
struct TokenHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != kInvalidHandleValue; }
  static void Close(Type h) noexcept { CloseHandle(h); }
};

// Opened registry keys. Null and INVALID_HANDLE_VALUE are both unusable.
struct KeyHandleTraits {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != kInvalidHandleValue; }
  static void Close(Type h) noexcept { RegCloseKey(h); }
};

// Restart Manager sessions, ended by RmEndSession. Session numbers start at
// 0; the all-ones number, which RmStartSession never hands out, means none.
struct RmSessionTraits {
  using Type = DWORD;
  static Type Invalid() noexcept { return 0xFFFFFFFF; }
  static bool IsValid(Type session) noexcept { return session != Invalid(); }
  static void Close(Type session) noexcept { RmEndSession(session); }
};

using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueProcessHandle = UniqueHandle<ProcessHandleTraits>;
using UniqueThreadHandle = UniqueHandle<ThreadHandleTraits>;
using UniqueKeyHandle = UniqueHandle<KeyHandleTraits>;
using UniqueTokenHandle = UniqueHandle<TokenHandleTraits>;
using UniqueRmSession = UniqueHandle<RmSessionTraits>;

// Both handles of a started process, owned together; closing them neither
// waits for nor ends the process.
struct UniqueProcessInformation {
  UniqueProcessInformation() = default;
  explicit UniqueProcessInformation(const PROCESS_INFORMATION& info) noexcept
      : process(info.hProcess), thread(info.hThread) {}

  UniqueProcessHandle process;
  UniqueThreadHandle thread;
};

}  // namespace platform
