// The dry run's view of the machine (platform/view/, Windows build) reaches
// the real system through calls that change nothing: every Win32 function
// it calls is one that reads, and every file it opens, it opens to read.
// Read from the sources here, so a changing call fails the host suite
// before any plan runs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::set<std::string> kReadingCalls = {
    "AccessCheck",
    "CloseHandle",
    "CreateFileW",
    "DuplicateToken",
    "FindClose",
    "FindFirstFileExW",
    "FindFirstFileW",
    "FindNextFileW",
    "GetCommandLineW",
    "GetCurrentProcess",
    "GetFileAttributesW",
    "GetFinalPathNameByHandleW",
    "GetKernelObjectSecurity",
    "GetLastError",
    "GetModuleFileNameW",
    "GetSystemDirectoryW",
    "GetTempPathW",
    "GetTokenInformation",
    "MapGenericMask",
    "OpenProcessToken",
    "ReadFile",
    "RegCloseKey",
    "RegEnumKeyExW",
    "RegOpenKeyExW",
    "RegQueryValueExW",
};

// Access or flags that write, delete or create, as CreateFileW takes them.
const std::regex kWritingAccess(
    "GENERIC_WRITE|GENERIC_ALL|FILE_WRITE_|FILE_APPEND|WRITE_DAC|WRITE_OWNER|DELETE_ON_CLOSE|"
    "CREATE_ALWAYS|CREATE_NEW|OPEN_ALWAYS|TRUNCATE_EXISTING|(^|[^_A-Z])DELETE([^_A-Z]|$)");

// Key access that writes, as RegOpenKeyExW takes it.
const std::regex kWritingKeyAccess(
    "KEY_SET_VALUE|KEY_CREATE_SUB_KEY|KEY_WRITE|KEY_ALL_ACCESS|(^|[^_A-Z])DELETE([^_A-Z]|$)|"
    "WRITE_DAC|WRITE_OWNER");

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ViewReadsOnly, CallsNothingThatChanges) {
  const std::filesystem::path folder = std::filesystem::path(VORN_SOURCE_DIR) / "platform" / "view";
  std::size_t calls = 0;
  std::size_t opens = 0;
  std::size_t keyOpens = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = Text(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    // "::Name(" with nothing before the "::": a call of the system's own API
    // (the view's own functions are called through their namespace).
    for (std::size_t at = text.find("::"); at != std::string::npos; at = text.find("::", at + 2)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0 ||
                     text[at - 1] == '_' || text[at - 1] == '>')) {
        continue;
      }
      std::size_t end = at + 2;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0)) ++end;
      const std::string name = text.substr(at + 2, end - at - 2);
      if (name.empty() || std::isupper(static_cast<unsigned char>(name[0])) == 0 ||
          end >= text.size() || text[end] != '(') {
        continue;
      }
      ++calls;
      EXPECT_TRUE(kReadingCalls.count(name) != 0) << "calls ::" << name;
      const std::string arguments = text.substr(end, text.find(';', end) - end);
      if (name == "CreateFileW") {
        ++opens;
        EXPECT_NE(arguments.find("OPEN_EXISTING"), std::string::npos) << arguments;
        EXPECT_FALSE(std::regex_search(arguments, kWritingAccess)) << arguments;
      }
      // A key is opened to read, and for nothing more.
      if (name == "RegOpenKeyExW") {
        ++keyOpens;
        EXPECT_NE(arguments.find("KEY_READ"), std::string::npos) << arguments;
        EXPECT_FALSE(std::regex_search(arguments, kWritingKeyAccess)) << arguments;
      }
    }
  }
  EXPECT_GT(calls, 20u);
  EXPECT_GT(opens, 0u);
  EXPECT_GT(keyOpens, 0u);
}

}  // namespace
