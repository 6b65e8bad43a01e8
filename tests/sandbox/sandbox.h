// One small API through which a test arranges and inspects the world, with
// one implementation per backend, so that the same test body runs against
// the in-memory Windows (host) and against Windows itself (Wine).
//
// Each Sandbox is fresh: its own folder under the temporary directory, its
// own registry key under HKCU\Software\VornTests, and (host) a reset world.
// Everything it made is removed when it ends. Paths are UTF-8 with "\".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"

namespace vorn_test {

// True in the host build (the fake): fault injection and the call log exist.
bool IsFakeWorld();

struct RegistryValue {
  platform::DWORD type;
  std::vector<std::uint8_t> data;
};

// Keeps a file or folder open until it ends, as another program would.
class OpenHold {
 public:
  virtual ~OpenHold() = default;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The sandbox folder, without a trailing separator.
  [[nodiscard]] const std::string& Root() const { return root_; }
  // Root() + "\" + relative.
  [[nodiscard]] std::string Path(std::string_view relative) const;

  // --- Files and folders (absolute paths) --------------------------------
  // Creates the parent folders too. attributes 0 means normal.
  void MakeFile(std::string_view path, std::string_view content = {},
                platform::DWORD attributes = 0);
  void MakeDir(std::string_view path);
  // A folder link (junction or directory symbolic link) at path pointing to
  // target. False when this world cannot make one.
  bool MakeDirLink(std::string_view path, std::string_view target);
  [[nodiscard]] bool FileExists(std::string_view path) const;
  [[nodiscard]] bool DirExists(std::string_view path) const;
  [[nodiscard]] bool Exists(std::string_view path) const;
  [[nodiscard]] std::optional<std::string> ReadFile(std::string_view path) const;
  // INVALID_FILE_ATTRIBUTES when missing.
  [[nodiscard]] platform::DWORD Attributes(std::string_view path) const;
  void SetAttributes(std::string_view path, platform::DWORD attributes);
  // Opens path (a folder too) with the given sharing, held until the result ends.
  [[nodiscard]] std::unique_ptr<OpenHold> HoldOpen(std::string_view path, platform::DWORD share);
  // The 8.3 alias of the last name of path, given one here if this world
  // gives it none by itself (Windows and Wine make their own); nothing when
  // there is no such item or the name needs none.
  [[nodiscard]] std::optional<std::string> ShortName(std::string_view path);
  // Every file and folder below Root(), as paths relative to it, sorted.
  [[nodiscard]] std::vector<std::string> ListTree() const;

  // --- Registry (sub keys below a root) ------------------------------------
  // A key of this sandbox: "Software\VornTests\<id>\" + relative.
  [[nodiscard]] std::string Key(std::string_view relative) const;
  void MakeKey(platform::HKEY root, std::string_view subKey);
  [[nodiscard]] bool KeyExists(platform::HKEY root, std::string_view subKey) const;
  void SetValue(platform::HKEY root, std::string_view subKey, std::string_view name,
                platform::DWORD type, std::vector<std::uint8_t> data);
  void SetString(platform::HKEY root, std::string_view subKey, std::string_view name,
                 std::string_view utf8, platform::DWORD type = platform::kRegSz);
  [[nodiscard]] std::optional<RegistryValue> GetValue(platform::HKEY root, std::string_view subKey,
                                                      std::string_view name) const;
  void DeleteValue(platform::HKEY root, std::string_view subKey, std::string_view name);

 private:
  std::string root_;
  std::string keyBase_;
};

// The environment keys the logic edits.
inline constexpr std::string_view kMachineEnvironmentKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline constexpr std::string_view kUserEnvironmentKey = "Environment";

// Saves a registry value (or its absence) and puts it back when it ends, for
// tests that must edit a real value such as the user's "Path".
class ScopedValueRestore {
 public:
  ScopedValueRestore(Sandbox& sandbox, platform::HKEY root, std::string_view subKey,
                     std::string_view name);
  ~ScopedValueRestore();
  ScopedValueRestore(const ScopedValueRestore&) = delete;
  ScopedValueRestore& operator=(const ScopedValueRestore&) = delete;

 private:
  Sandbox& sandbox_;
  platform::HKEY root_;
  std::string subKey_;
  std::string name_;
  std::optional<RegistryValue> saved_;
};

// UTF-16 bytes of utf8 with one terminating NUL, as REG_SZ data.
std::vector<std::uint8_t> RegString(std::string_view utf8);

// An install list in UTF-16 LE: its mark, then text's units.
std::string Utf16LeList(std::u16string_view text);

}  // namespace vorn_test
