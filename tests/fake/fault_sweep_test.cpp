// Every call of a final pass made to fail in turn: the pass never reports
// success while a listed item remains (but for one that Windows called gone),
// never deletes the list after a failure, and leaves no handle open.
#include <gtest/gtest.h>

#include <algorithm>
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

// Listed items still there. A listed folder that still holds something is
// rightly kept, so only an empty one counts.
int ListedLeft(vorn_test::Sandbox& box, const std::string& dir) {
  int left = 0;
  for (const char* file : {"\\lib\\a.dll", "\\lib\\sub\\b.dll"}) {
    left += box.Exists(dir + file) ? 1 : 0;
  }
  for (const char* folder : {"\\lib\\sub", "\\lib"}) {
    if (!box.Exists(dir + folder)) continue;
    const std::string below = (dir + folder).substr(box.Root().size() + 1) + "\\";
    const auto tree = box.ListTree();
    left += std::none_of(tree.begin(), tree.end(),
                         [&](const std::string& p) { return p.starts_with(below); })
                ? 1
                : 0;
  }
  left += box.KeyExists(platform::kHkeyCurrentUser, "Software\\Vorn") ? 1 : 0;
  left += box.GetValue(platform::kHkeyCurrentUser, "Environment", "VORN_HOME") ? 1 : 0;
  // The Path value is UTF-16; its ASCII text is enough here.
  std::string path;
  if (auto value = box.GetValue(platform::kHkeyCurrentUser, "Environment", "Path")) {
    for (std::size_t i = 0; i < value->data.size(); i += 2)
      path += static_cast<char>(value->data[i]);
  }
  left += path.find("C:\\Vorn\\bin") != std::string::npos ? 1 : 0;
  return left;
}

TEST(FaultSweep, EveryCallOfAFinalPassFailingInTurn) {
  const Op kOps[] = {Op::CreateFileW,      Op::ReadFile,         Op::DeleteFileW,
                     Op::RemoveDirectoryW, Op::FindFirstFileExW, Op::FindNextFileW,
                     Op::RegOpenKeyExA,    Op::RegQueryValueExW, Op::RegSetValueExW,
                     Op::RegDeleteValueW,  Op::RegDeleteKeyW,    Op::SendMessageTimeoutW};
  struct Code {
    platform::DWORD code;
    // Windows saying the item is not there: the pass takes it at its word,
    // so that one item (and no other) may stay behind a success.
    bool meansGone;
  };
  const Code kCodes[] = {
      {.code = platform::kErrorAccessDenied, .meansGone = false},
      {.code = platform::kErrorSharingViolation, .meansGone = false},
      {.code = platform::kErrorCrc, .meansGone = false},  // a read error
      {.code = platform::kErrorFileNotFound, .meansGone = true},
      {.code = platform::kErrorPathNotFound, .meansGone = true},
  };
  std::size_t positions = 0;
  for (Op op : kOps) {
    SCOPED_TRACE(fake::OpName(op));
    std::size_t calls = 0;
    {
      // The clean run that counts the calls; without it this operation
      // cannot be swept, the others still are.
      vorn_test::Sandbox box;
      const std::string dir = box.Path("App");
      LayOut(box, dir);
      const bool clean = Utils::UninstallPass(dir, false, false).has_value();
      const int left = ListedLeft(box, dir);
      EXPECT_TRUE(clean);
      EXPECT_EQ(left, 0);
      if (!clean || left != 0) continue;
      calls = fake::CallCount(op);
    }
    for (std::size_t nth = 1; nth <= calls; ++nth) {
      for (const Code& c : kCodes) {
        SCOPED_TRACE("call " + std::to_string(nth) + " code " + std::to_string(c.code));
        vorn_test::Sandbox box;
        const std::string dir = box.Path("App");
        LayOut(box, dir);
        const int atStart = ListedLeft(box, dir);
        fake::ScopedFault fault(op, nth, c.code);
        const bool ok = Utils::UninstallPass(dir, false, false).has_value();
        const int left = ListedLeft(box, dir);
        if (!ok) {
          EXPECT_TRUE(box.Exists(dir + "\\install.lst"));
        } else if (box.Exists(dir + "\\install.lst")) {
          // A list taken for missing changes nothing; a list whose own
          // deletion failed stays behind everything it named.
          EXPECT_TRUE((c.meansGone && left == atStart) || left == 0) << left << " listed left";
        } else {
          EXPECT_LE(left, c.meansGone ? 1 : 0);
        }
        EXPECT_EQ(fake::OpenHandleCount(), 0u);
        ++positions;
      }
    }
  }
  std::printf("fault positions swept: %zu\n", positions);
  EXPECT_GT(positions, 50u);
}

}  // namespace
}  // namespace VnUtils
