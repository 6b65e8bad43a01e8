// Utils::RemovePathEntry where only the in-memory Windows can show it: the
// calls made, refused calls, and that the key handle is always closed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace {

using namespace platform;  // NOLINT(google-build-using-namespace)
using fake::Op;
using VnUtils::Utils;
using vorn_test::kMachineEnvironmentKey;
using vorn_test::kUserEnvironmentKey;
using vorn_test::RegString;

// RemovePathEntry answers true when it took the entry out, false when there was nothing to take
// out, and an error when the Path could not be read or written. These tests store a Path, call it
// and compare the log and the stored bytes.
class PathEntryFakeTest : public ::testing::Test {
 protected:
  void StoreUserPath(std::string_view text) {
    box_.SetString(kHkeyCurrentUser, kUserEnvironmentKey, "Path", text, kRegSz);
    // Clears the log after storing, so that CallSequence shows what RemovePathEntry did and not
    // the write made here.
    fake::ClearCalls();
  }
  [[nodiscard]] std::vector<std::uint8_t> UserPathData() const {
    const auto value = box_.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path");
    // A missing Path gives no bytes at all, while a stored one is compared byte for byte,
    // terminator included.
    return value ? value->data : std::vector<std::uint8_t>{};
  }
  // One string per call, the name and its detail with a space between. RegCloseKey has no detail,
  // which is why the expected text for it ends in a space.
  [[nodiscard]] static std::vector<std::string> CallSequence() {
    std::vector<std::string> out;
    for (const auto& call : fake::Calls()) {
      out.push_back(std::string(fake::OpName(call.op)) + " " + call.detail);
    }
    return out;
  }

  vorn_test::Sandbox box_;
};

TEST_F(PathEntryFakeTest, OpensReadsWritesAndClosesInThatOrder) {
  StoreUserPath("C:\\A;C:\\B");

  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\B"), true);
  EXPECT_EQ(CallSequence(),
            (std::vector<std::string>{"RegOpenKeyExA Environment", "RegQueryValueExW Path",
                                      "RegSetValueExW Path", "RegCloseKey "}));

  fake::ClearCalls();
  // The same call again finds C:\A alone. It reads and closes but does not write, so an unchanged
  // Path is not stored anew.
  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\B"), false);
  EXPECT_EQ(CallSequence(), (std::vector<std::string>{"RegOpenKeyExA Environment",
                                                      "RegQueryValueExW Path", "RegCloseKey "}));
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST_F(PathEntryFakeTest, SecondQueryUsesTheReportedSize) {
  // Entries p0 to p499 take 3390 characters and their separators 499; with ";C:\Vorn" that is
  // 3897, or 7794 bytes in UTF-16 before a terminator. The value is thus well above the 4096 bytes
  // of the first query.
  std::string head = "C:\\p0";
  for (int i = 1; i < 500; ++i) head += ";C:\\p" + std::to_string(i);
  const std::string text = head + ";C:\\Vorn";
  StoreUserPath(text);
  const auto storedSize = static_cast<DWORD>(RegString(text).size());
  ASSERT_GT(storedSize, 4096u);

  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\Vorn"), true);

  std::vector<std::optional<DWORD>> sizes;
  for (const auto& call : fake::CallsOf(Op::RegQueryValueExW)) sizes.push_back(call.bufferSize);
  // The first query offers 4096 bytes and is told the real size; the second offers exactly that.
  // No third one is needed.
  EXPECT_EQ(sizes, (std::vector<std::optional<DWORD>>{4096u, storedSize}));
  EXPECT_EQ(UserPathData(), RegString(head));
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST_F(PathEntryFakeTest, FailuresWriteNothingAndCloseTheKey) {
  enum class Trouble { MachineKeyReadOnly, QueryRefused, WriteRefused };
  struct Case {
    const char* label;
    Trouble trouble;
    bool machine;
    // A refused write is still a logged call, hence 1 in the last row. In the other rows the
    // function gives up before it would write.
    std::size_t writes;  // RegSetValueExW calls made
  };
  const Case kCases[] = {
      {.label = "machine key without rights",
       .trouble = Trouble::MachineKeyReadOnly,
       .machine = true,
       .writes = 0},
      {.label = "query refused", .trouble = Trouble::QueryRefused, .machine = false, .writes = 0},
      {.label = "write refused", .trouble = Trouble::WriteRefused, .machine = false, .writes = 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;  // a fresh world for each case
    box.SetString(kHkeyCurrentUser, kUserEnvironmentKey, "Path", "C:\\A;C:\\Vorn", kRegSz);
    const auto machineBefore = box.GetValue(kHkeyLocalMachine, kMachineEnvironmentKey, "Path");
    std::optional<fake::ScopedFault> fault;
    switch (c.trouble) {
      case Trouble::MachineKeyReadOnly:
        // The key refuses write access, so the failure comes on the way to the Path and neither a
        // write nor a lasting handle may follow.
        fake::FindKey(kHkeyLocalMachine, kMachineEnvironmentKey)->denyWrite = true;
        break;
      case Trouble::QueryRefused:
        fault.emplace(Op::RegQueryValueExW, 1, kErrorAccessDenied);
        break;
      case Trouble::WriteRefused:
        fault.emplace(Op::RegSetValueExW, 1, kErrorAccessDenied);
        break;
    }
    // Both values are taken before the call and compared after it, whichever of the two the row
    // works on, so a change to the wrong Path would show as well.
    const auto userBefore = box.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path");
    fake::ClearCalls();

    EXPECT_EQ(Utils::RemovePathEntry(c.machine, "C:\\Vorn"),
              std::unexpected(Utils::Error::FailedToUpdateEnvironment()));

    EXPECT_EQ(fake::CallsOf(Op::RegSetValueExW).size(), c.writes);
    const auto userAfter = box.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path");
    EXPECT_EQ(userAfter.has_value(), userBefore.has_value());
    if (userAfter && userBefore) {
      EXPECT_EQ(userAfter->data, userBefore->data);
    }
    const auto machineAfter = box.GetValue(kHkeyLocalMachine, kMachineEnvironmentKey, "Path");
    EXPECT_TRUE(machineAfter.has_value());
    if (machineAfter) {
      EXPECT_EQ(machineAfter->data, machineBefore->data);
    }
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

// An entry of a Path that is not there is already gone: nothing is written,
// and the pass goes on (a user who never had a Path of their own).
TEST_F(PathEntryFakeTest, NoPathIsAlreadyGone) {
  struct Case {
    const char* label;
    bool keyToo;  // the user's environment key is missing as well
  };
  const Case kCases[] = {{.label = "no Path value", .keyToo = false},
                         {.label = "no environment key", .keyToo = true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.DeleteValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path");
    // Drops the keys directly under HKEY_CURRENT_USER, the user's environment key among them, so
    // that opening it fails and not just the query.
    if (c.keyToo) fake::FindKey(kHkeyCurrentUser, "")->subkeys.clear();
    fake::ClearCalls();
    EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\Vorn"), false);
    EXPECT_EQ(fake::CallsOf(Op::RegSetValueExW).size(), 0u);
    // The missing value must not come back as an empty Path either.
    EXPECT_FALSE(box.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path").has_value());
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

TEST_F(PathEntryFakeTest, QueryIsRepeatedWhileMoreDataIsReported) {
  // As when the value grows between two reads: the second read is refused
  // for size too, and the third one fits.
  std::string text(3000, 'x');
  // 3000 characters and the 8 of ";C:\Vorn" make 6016 bytes, so the first query is too small
  // without help. The fault then refuses the second one for size, and the third succeeds.
  text += ";C:\\Vorn";
  StoreUserPath(text);
  fake::ScopedFault grown(Op::RegQueryValueExW, 2, kErrorMoreData);

  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\Vorn"), true);
  EXPECT_EQ(fake::CallsOf(Op::RegQueryValueExW).size(), 3u);
  EXPECT_EQ(UserPathData(), RegString(std::string(3000, 'x')));
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

}  // namespace
