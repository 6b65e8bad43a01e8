// Who holds a file that stayed busy through its retries: the failure box
// names the programs the Restart Manager lists, or stays as it was, and
// every session started is ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "tests/sandbox/sandbox.h"
#include "uninstall/program.h"
#include "utils/utils.h"

namespace VnUtils {
namespace {

namespace fake = platform::fake;
using fake::Op;
using Error = Utils::Error;

// Starts with a blank line because it is appended directly to the failure sentence. Each program
// line brings its own leading line break, so nothing follows the colon here.
constexpr const char* kHeading = "\n\nThe file is in use by:";

// Lays out one installation whose list names a single file. The tests that loop over cases make a
// further Sandbox per case but still take their paths from dir_ and File(), which belong to box_.
// That works only while both sandboxes give the same path for "App".
class FileHoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.MakeFile(File(), "x");
    box_.MakeFile(dir_ + "\\install.lst", "a.dll\n");
  }

  std::string File() const { return dir_ + "\\a.dll"; }
  std::string Today() const { return "Failed to delete file '" + File() + "'"; }
  // Holders are registered under the UTF-16 path, so the conversion has to yield the same spelling
  // the uninstall uses when it reaches the file.
  void Hold(std::vector<fake::Holder> holders) const {
    fake::SetHolders(VnBase::Utf8ToUtf16(File()), std::move(holders));
  }
  // The final uninstall of the installation: the text of the one box it
  // shows, and how much virtual time it took.
  std::string Report() {
    // Drops the calls made during set-up, so the counts read through Calls() after Report() are
    // those of this uninstall alone.
    fake::ClearCalls();
    const std::uint64_t start = fake::ClockMilliseconds();
    EXPECT_FALSE(Utils::Uninstall(dir_));
    waited_ = fake::ClockMilliseconds() - start;
    EXPECT_EQ(fake::MessageBoxes().size(), 1u);
    // The expectation above does not stop the test, so an empty list is handled here rather than
    // calling back() on it.
    return fake::MessageBoxes().empty() ? std::string() : fake::MessageBoxes().back().text;
  }
  static std::size_t Calls(Op op) { return fake::CallsOf(op).size(); }

  vorn_test::Sandbox box_;
  // Initialised from box_, so it must stay declared after it.
  std::string dir_ = box_.Path("App");
  std::uint64_t waited_ = 0;
};

// Makes holders numbered from 1, with process ids from 1001. Lines() spells out the same names and
// ids, so the two must change together.
std::vector<fake::Holder> Programs(int count) {
  std::vector<fake::Holder> holders;
  for (int i = 1; i <= count; ++i) {
    holders.push_back({.processId = static_cast<platform::DWORD>(1000 + i),
                       .appName = u"Tool " + VnBase::Utf8ToUtf16(std::to_string(i))});
  }
  return holders;
}

// The text expected for holders from to to of Programs(), both included: Lines(1, 2) is "\nTool 1
// (PID 1001)\nTool 2 (PID 1002)". The break comes before each line, so the result can follow
// kHeading and be followed by an "and N more" line.
std::string Lines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) {
    lines += "\nTool " + std::to_string(i) + " (PID " + std::to_string(1000 + i) + ")";
  }
  return lines;
}

TEST_F(FileHoldersTest, TheBoxNamesTheProgramsThatHoldTheFile) {
  struct Case {
    const char* label;
    std::vector<fake::Holder> holders;
    bool runningImage;  // refused with access denied rather than a sharing violation
    std::string added;  // to today's text
    // Tells whether the first answer had room: six programs still fit in it, twelve do not and
    // cost a second call.
    std::size_t lists;  // RmGetList calls
  };
  // At most five programs are named and the rest are counted: 6 - 5 gives "and 1 more", 12 - 5
  // gives "and 7 more". In the last case the carriage return and the line feed each become a
  // blank, hence the two blanks in "Vorn  Shell", while what surrounds the name is trimmed away.
  const Case kCases[] = {
      {.label = "one program",
       .holders = {{.processId = 4312, .appName = u"Vorn Shell"}},
       .added = std::string(kHeading) + "\nVorn Shell (PID 4312)",
       .lists = 1},
      {.label = "five programs: all named",
       .holders = Programs(5),
       .added = kHeading + Lines(1, 5),
       .lists = 1},
      {.label = "six programs: five named and one more",
       .holders = Programs(6),
       .added = kHeading + Lines(1, 5) + "\nand 1 more",
       .lists = 1},
      {.label = "more than the first answer has room for: asked once more",
       .holders = Programs(12),
       .added = kHeading + Lines(1, 5) + "\nand 7 more",
       .lists = 2},
      {.label = "a running program's image: access denied",
       .holders = {{.processId = 77, .appName = u"Vorn Agent"}},
       .runningImage = true,
       .added = std::string(kHeading) + "\nVorn Agent (PID 77)",
       .lists = 1},
      {.label = "a name beyond ASCII",
       .holders = {{.processId = 9, .appName = u"R\u00E9dacteur \U0001F4DD"}},
       .added = kHeading + VnBase::Utf16ToUtf8(u"\nR\u00E9dacteur \U0001F4DD (PID 9)"),
       .lists = 1},
      {.label = "line breaks and a direction override in a name stay on its line",
       .holders = {{.processId = 5, .appName = u"  Vorn\r\nShell\u202E "}},
       .added = std::string(kHeading) + "\nVorn  Shell (PID 5)",
       .lists = 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.MakeFile(File(), "x");
    box.MakeFile(dir_ + "\\install.lst", "a.dll\n");
    Hold(c.holders);
    // Changes the refusal of the deletion to access denied, which must lead to the Restart Manager
    // just as a sharing violation does.
    if (c.runningImage) fake::SetRunningImage(VnBase::Utf8ToUtf16(File()), true);

    EXPECT_EQ(Report(), Today() + c.added);
    // One session for the one file, ended; the tries and their pauses as
    // before, and no virtual time more.
    EXPECT_EQ(Calls(Op::RmStartSession), 1u);
    // Stops the case when the count is wrong, since the next line indexes the first call.
    ASSERT_EQ(Calls(Op::RmRegisterResources), 1u);
    EXPECT_EQ(fake::CallsOf(Op::RmRegisterResources)[0].detail, File());
    EXPECT_EQ(Calls(Op::RmGetList), c.lists);
    EXPECT_EQ(Calls(Op::RmEndSession), 1u);
    // The first try and 100 more. The 100 gaps between them make up the 5000 ms of virtual time
    // below, 50 ms each on average, so asking for the holders adds neither a try nor a wait.
    EXPECT_EQ(Calls(Op::DeleteFileW), 101u);
    EXPECT_EQ(waited_, 5000u);
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
    EXPECT_TRUE(box.Exists(dir_ + "\\install.lst"));
  }
}

// The naming is all or nothing: one holder without a usable name drops the heading and the names
// that could have been shown. An empty answer also adds nothing, so no bare heading appears.
TEST_F(FileHoldersTest, TheBoxStaysAsItWasWhenNotEveryHolderCanBeNamed) {
  struct Case {
    const char* label;
    std::vector<fake::Holder> holders;
    bool readOnly;
    bool heldUnseen;  // by something the Restart Manager does not list
  };
  const Case kCases[] = {
      {.label = "a program it cannot name, beside one it can",
       .holders = {{.processId = 1, .appName = u"Editor"}, {.processId = 2, .appName = u""}}},
      {.label = "a program it cannot name, beyond the five shown",
       .holders =
           [] {
             // Seven holders with the nameless one last. Looking only at the five that would be
             // shown would miss it, so the whole answer has to be checked.
             auto holders = Programs(6);
             holders.push_back({.processId = 3, .appName = u""});
             return holders;
           }()},
      {.label = "a name of blanks and controls alone",
       .holders = {{.processId = 4, .appName = u" \t\u200E "}}},
      {.label = "held by something it does not list", .heldUnseen = true},
      {.label = "read-only: access denied, and nobody holds it", .readOnly = true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.MakeFile(File(), "x", c.readOnly ? platform::kFileAttributeReadonly : 0);
    box.MakeFile(dir_ + "\\install.lst", "a.dll\n");
    Hold(c.holders);
    // A time the virtual clock does not reach, so every retry is used up, while the holder list
    // for this case stays empty.
    if (c.heldUnseen) fake::SetBusyUntil(VnBase::Utf8ToUtf16(File()), UINT64_MAX);

    EXPECT_EQ(Report(), Today());
    // A session is started even where nobody turns out to hold the file: a read-only file is
    // refused with access denied, the same code as a running image, and only the answer tells them
    // apart.
    EXPECT_EQ(Calls(Op::RmStartSession), 1u);
    EXPECT_EQ(Calls(Op::RmEndSession), 1u);
    EXPECT_EQ(fake::OpenHandleCount(), 0u);
  }
}

TEST_F(FileHoldersTest, ARestartManagerCallFailingLeavesTheBoxAsItWas) {
  struct Case {
    const char* label;
    Op op;
    // Which call of op fails, counted from 1. The second RmGetList call happens only because the
    // twelve holders outgrow the first answer.
    std::size_t nth;
    platform::DWORD code;
    bool started;  // a session was started, so it is ended
  };
  const Case kCases[] = {
      {.label = "no Restart Manager", .op = Op::RmStartSession, .nth = 1, .code = 126},
      {.label = "a Restart Manager without the function",
       .op = Op::RmStartSession,
       .nth = 1,
       .code = 127},
      {.label = "too many sessions",
       .op = Op::RmStartSession,
       .nth = 1,
       .code = platform::kErrorMaxSessionsReached},
      {.label = "registering the file: its registry mutex not had in time",
       .op = Op::RmRegisterResources,
       .nth = 1,
       .code = platform::kErrorSemTimeout,
       .started = true},
      {.label = "the list: cancelled",
       .op = Op::RmGetList,
       .nth = 1,
       .code = 1223,
       .started = true},
      {.label = "the list: more data, without saying how much",
       .op = Op::RmGetList,
       .nth = 1,
       .code = platform::kErrorMoreData,
       .started = true},
      {.label = "the longer list, asked once more: grown again",
       .op = Op::RmGetList,
       .nth = 2,
       .code = platform::kErrorMoreData,
       .started = true},
      {.label = "ending the session",
       .op = Op::RmEndSession,
       .nth = 1,
       .code = 29,
       .started = true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.MakeFile(File(), "x");
    box.MakeFile(dir_ + "\\install.lst", "a.dll\n");
    Hold(Programs(12));  // two answers, so the second can fail too
    fake::ScopedFault fault(c.op, c.nth, c.code);

    // Holds for the failed ending too: the names had been read by then, yet they are not shown.
    EXPECT_EQ(Report(), Today());
    EXPECT_EQ(Calls(Op::RmStartSession), 1u);
    // Ended once, whichever call failed; the model keeps a session whose
    // ending failed, and no other.
    EXPECT_EQ(Calls(Op::RmEndSession), c.started ? 1u : 0u);
    EXPECT_EQ(fake::OpenHandleCount(), c.op == Op::RmEndSession ? 1u : 0u);
  }
}

// The file has a holder that could be named, so the unchanged text comes from the refused session
// and not from an empty answer.
TEST_F(FileHoldersTest, TooManySessionsOpenElsewhereLeaveTheBoxAsItWas) {
  Hold(Programs(1));
  std::vector<platform::DWORD> others;
  // Takes sessions until one is refused, which relies on the fake having a limit: 64 are granted
  // and the 65th ends the loop.
  for (;;) {
    platform::DWORD session = 0;
    // One more than the key's length, for the terminating null.
    char16_t key[platform::kCchRmSessionKey + 1] = {};
    if (platform::RmStartSession(&session, 0, key) != platform::kErrorSuccess) break;
    others.push_back(session);
  }
  EXPECT_EQ(others.size(), 64u);

  EXPECT_EQ(Report(), Today());
  EXPECT_EQ(Calls(Op::RmRegisterResources), 0u);
  // The refused start gave no session, so there is none to end. The 64 taken above belong to the
  // test, and Report() has already cleared their calls from the log.
  EXPECT_EQ(Calls(Op::RmEndSession), 0u);
  // Open sessions count as open handles, so they must be ended before the check below can expect
  // zero.
  for (platform::DWORD session : others) EXPECT_EQ(platform::RmEndSession(session), 0u);
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

TEST_F(FileHoldersTest, NoSessionForWhatIsNoFileRefusedAsInUse) {
  struct Case {
    const char* label;
    const char* list;
    // A span, not a point in time: it is added to the virtual clock when the case starts. The 1000
    // ms used here lie well within the 5000 ms of retries.
    std::uint64_t heldUnseenFor;  // milliseconds
    platform::DWORD refusedWith;  // every deletion, when set
    bool heldFolder;
    const char* box;  // nothing when the uninstall completes; {} is the installation folder
  };
  const Case kCases[] = {
      {.label = "a file deleted at once", .list = "a.dll\n"},
      {.label = "a file let go within its tries", .list = "a.dll\n", .heldUnseenFor = 1000},
      {.label = "a file refused with another code",
       .list = "a.dll\n",
       .refusedWith = platform::kErrorCrc,
       .box = "Failed to delete file '{}\\a.dll'"},
      {.label = "a folder held open",
       .list = "lib\\\n",
       .heldFolder = true,
       .box = "Failed to remove directory '{}\\lib\\'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.MakeFile(File(), "x");
    box.MakeDir(dir_ + "\\lib");
    box.MakeFile(dir_ + "\\install.lst", c.list);
    if (c.heldUnseenFor != 0) {
      fake::SetBusyUntil(VnBase::Utf8ToUtf16(File()), fake::ClockMilliseconds() + c.heldUnseenFor);
    }
    // Gives the folder a holder that could be named, so the missing session shows that folders are
    // not asked about, not that there was nobody to find.
    if (c.heldFolder) fake::SetHolders(VnBase::Utf8ToUtf16(dir_ + "\\lib"), Programs(1));
    // Optional so that only a case with a code injects the failure; it ends with the iteration and
    // does not reach the next case.
    std::optional<fake::ScopedFailAlways> refused;
    if (c.refusedWith != 0) refused.emplace(Op::DeleteFileW, c.refusedWith);
    fake::ClearCalls();

    EXPECT_EQ(Utils::Uninstall(dir_).has_value(), c.box == nullptr);
    if (c.box != nullptr) {
      std::string expected = c.box;
      // Every text set in the table contains "{}". One without it would make find() return npos
      // and replace() throw.
      expected.replace(expected.find("{}"), 2, dir_);
      ASSERT_EQ(fake::MessageBoxes().size(), 1u);
      EXPECT_EQ(fake::MessageBoxes()[0].text, expected);
    }
    EXPECT_EQ(Calls(Op::RmStartSession), 0u);
  }
}

// The first pass's failure is met again by the final pass, whose failure
// alone the user reads: the Restart Manager is asked once.
TEST_F(FileHoldersTest, TheWorkerAsksOnceForTheFailureItReports) {
  const std::string staged = "C:\\Users\\user\\AppData\\Local\\Temp\\Vorn1A";
  box_.MakeFile(staged + "\\VornUninstall.exe");
  box_.MakeFile(staged + "\\VornInstallElevated.exe");
  Hold(Programs(1));
  fake::ClearCalls();

  EXPECT_EQ(VnUninstall::RunWorker(dir_, staged + "\\VornUninstall.exe",
                                   staged + "\\VornInstallElevated.exe"),
            VnUninstall::kExitUninstallFailed);
  ASSERT_EQ(fake::MessageBoxes().size(), 1u);
  EXPECT_EQ(fake::MessageBoxes()[0].text, Today() + kHeading + Lines(1, 1));
  EXPECT_EQ(fake::MessageBoxes()[0].caption, "UNINSTALL FAILED");
  // Two passes of 101 tries each. Both fail on the same file, but one box and one session are
  // expected, so the first pass must keep its failure to itself.
  EXPECT_EQ(Calls(Op::DeleteFileW), 202u);
  EXPECT_EQ(Calls(Op::RmStartSession), 1u);
  EXPECT_EQ(fake::OpenHandleCount(), 0u);
}

// The note of the last refusal rides beside the path: it is what the report
// reads, and no part of the value the worker and the dry run compare.
TEST_F(FileHoldersTest, ThePassNotesTheLastRefusalBesideThePath) {
  struct Case {
    const char* label;
    bool readOnly;
    bool held;
    platform::DWORD refusedWith;
    // The code LastRefusal() must return, whether it came from the state of the file or was
    // injected through refusedWith.
    platform::DWORD noted;
  };
  const Case kCases[] = {
      {.label = "held open", .held = true, .noted = platform::kErrorSharingViolation},
      {.label = "read-only", .readOnly = true, .noted = platform::kErrorAccessDenied},
      {.label = "a read error", .refusedWith = platform::kErrorCrc, .noted = platform::kErrorCrc},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vorn_test::Sandbox box;
    box.MakeFile(File(), "x", c.readOnly ? platform::kFileAttributeReadonly : 0);
    box.MakeFile(dir_ + "\\install.lst", "a.dll\n");
    if (c.held) Hold(Programs(1));
    std::optional<fake::ScopedFailAlways> refused;
    if (c.refusedWith != 0) refused.emplace(Op::DeleteFileW, c.refusedWith);

    auto result = Utils::UninstallPass(dir_, false, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().LastRefusal(), c.noted);
    // The right-hand error is built from the path alone, so equality must leave the noted code
    // out. The message below likewise names no holder, although the first case has one.
    EXPECT_EQ(result.error(), Error::FailedToDeleteFile(File()));
    EXPECT_EQ(result.error().Message(), Today());
    EXPECT_EQ(Calls(Op::RmStartSession), 0u);  // the pass asks nobody
  }
}

}  // namespace
}  // namespace VnUtils
