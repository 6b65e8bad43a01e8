// Every call of a final pass made to fail in turn: the pass never reports
// success while a listed item remains, never deletes the list after a
// failure, and leaves no handle open.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

namespace fake = platform::fake;
using fake::Op;

const char* const kList =
    "lib\\\r\nlib\\a.dll\r\nlib\\sub\\\r\nlib\\sub\\b.dll\r\nHKCU:Software\\Vorn\r\n"
    "USERPATH:C:\\Vorn\\bin\r\nUSERENV:VORN_HOME\r\n";

void LayOut(vorn_test::Sandbox& box, const std::string& dir) {
  box.MakeFile(dir + "\\lib\\a.dll");
  box.MakeFile(dir + "\\lib\\sub\\b.dll");
  box.MakeKey(platform::kHkeyCurrentUser, "Software\\Vorn");
  box.SetString(platform::kHkeyCurrentUser, "Environment", "Path", "C:\\Vorn\\bin;C:\\Other");
  box.SetString(platform::kHkeyCurrentUser, "Environment", "VORN_HOME", "C:\\Vorn");
  box.MakeFile(dir + "\\install.lst", kList);
}

bool AllGone(vorn_test::Sandbox& box, const std::string& dir) {
  return !box.Exists(dir + "\\lib") &&
         !box.KeyExists(platform::kHkeyCurrentUser, "Software\\Vorn") &&
         !box.GetValue(platform::kHkeyCurrentUser, "Environment", "VORN_HOME");
}

TEST(FaultSweep, EveryCallOfAFinalPassFailingInTurn) {
  const Op kOps[] = {Op::CreateFileW,      Op::ReadFile,         Op::DeleteFileW,
                     Op::RemoveDirectoryW, Op::FindFirstFileExW, Op::FindNextFileW,
                     Op::RegOpenKeyExA,    Op::RegQueryValueExW, Op::RegSetValueExW,
                     Op::RegDeleteValueA,  Op::RegDeleteKeyA,    Op::SendMessageTimeoutW};
  // "Not found" is left out: the pass rightly takes it for "already gone".
  const platform::DWORD kCodes[] = {platform::kErrorAccessDenied, platform::kErrorSharingViolation,
                                    platform::kErrorCrc};
  std::size_t positions = 0;
  for (Op op : kOps) {
    std::size_t calls = 0;
    {
      vorn_test::Sandbox box;
      const std::string dir = box.Path("App");
      LayOut(box, dir);
      ASSERT_TRUE(Utils::UninstallPass(dir, false, false));
      ASSERT_TRUE(AllGone(box, dir));
      calls = fake::CallCount(op);
    }
    for (std::size_t nth = 1; nth <= calls; ++nth) {
      for (platform::DWORD code : kCodes) {
        vorn_test::Sandbox box;
        const std::string dir = box.Path("App");
        LayOut(box, dir);
        fake::ScopedFault fault(op, nth, code);
        const bool ok = Utils::UninstallPass(dir, false, false).has_value();
        const std::string where = std::string(fake::OpName(op)) + " call " + std::to_string(nth) +
                                  " code " + std::to_string(code);
        if (ok) {
          EXPECT_TRUE(AllGone(box, dir)) << where;
        } else {
          EXPECT_TRUE(box.Exists(dir + "\\install.lst")) << where;
        }
        EXPECT_EQ(fake::OpenHandleCount(), 0u) << where;
        ++positions;
      }
    }
  }
  std::printf("fault positions swept: %zu\n", positions);
  EXPECT_GT(positions, 50u);
}

}  // namespace
}  // namespace VnUtils
