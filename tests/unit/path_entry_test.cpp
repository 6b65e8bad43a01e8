// Utils::RemovePathEntry against the stored "Path" values themselves: the
// user's (and the machine's) real value, saved and put back around each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "tests/sandbox/sandbox.h"
#include "utils/utils.h"

namespace {

using platform::DWORD;
using platform::kHkeyCurrentUser;
using platform::kHkeyLocalMachine;
using platform::kRegExpandSz;
using platform::kRegSz;
using VnUtils::Utils;
using vorn_test::kMachineEnvironmentKey;
using vorn_test::kUserEnvironmentKey;
using vorn_test::RegistryValue;
using vorn_test::RegString;

const char* TypeName(DWORD type) { return type == kRegExpandSz ? "REG_EXPAND_SZ" : "REG_SZ"; }

class PathEntryTest : public ::testing::Test {
 protected:
  void Store(std::string_view text, DWORD type) {
    box_.SetString(kHkeyCurrentUser, kUserEnvironmentKey, "Path", text, type);
  }
  void StoreRaw(DWORD type, std::vector<std::uint8_t> data) {
    box_.SetValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path", type, std::move(data));
  }
  [[nodiscard]] std::optional<RegistryValue> Stored() const {
    return box_.GetValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path");
  }
  // The stored value is exactly text (UTF-16 with one NUL) of the given type.
  void ExpectStored(std::string_view text, DWORD type) const {
    const auto value = Stored();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, type);
    EXPECT_EQ(value->data, RegString(text));
  }

  vorn_test::Sandbox box_;
  vorn_test::ScopedValueRestore userPath_{box_, kHkeyCurrentUser, kUserEnvironmentKey, "Path"};
};

// Every "B" of a text made into a %...% reference, which must come back
// exactly as stored: nothing is expanded on the way.
std::string WithReference(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == 'B') {
      out += "%SystemRoot%\\B";
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(PathEntryTest, WorkedExamplesKeepTheStoredType) {
  struct Case {
    const char* stored;
    const char* entry;
    const char* written;  // nullptr: nothing written, the answer is false
  };
  const Case kCases[] = {
      {.stored = "A;B;C", .entry = "B", .written = "A;C"},
      {.stored = "A;B;C", .entry = "a", .written = "B;C"},
      {.stored = "A;B;C", .entry = "C", .written = "A;B"},
      {.stored = "A;B;A", .entry = "A", .written = "B;A"},
      {.stored = "A;B;", .entry = "B", .written = "A;"},
      {.stored = "A;", .entry = "A", .written = ""},
      {.stored = "A", .entry = "A", .written = ""},
      {.stored = ";A;B", .entry = "A", .written = "B"},
      {.stored = "A;;B", .entry = "A", .written = ";B"},
      {.stored = "A;;B", .entry = "B", .written = "A;"},
      {.stored = "A;;B", .entry = "", .written = "A;B"},
      {.stored = "A;B;", .entry = "", .written = "A;B"},
      {.stored = "", .entry = "", .written = ""},
      {.stored = "A;B", .entry = "", .written = nullptr},
      {.stored = "C:\\X;C:\\Y", .entry = "C:\\X\\", .written = nullptr},
      {.stored = "%SystemRoot%\\bin;C:\\X", .entry = "C:\\X", .written = "%SystemRoot%\\bin"},
  };
  for (const DWORD type : {kRegSz, kRegExpandSz}) {
    for (const Case& c : kCases) {
      // The expandable run carries %...% references through every case.
      const auto shape = [&](const char* text) {
        return type == kRegExpandSz ? WithReference(text) : std::string(text);
      };
      const std::string stored = shape(c.stored);
      SCOPED_TRACE(std::string(TypeName(type)) + " '" + stored + "' without '" + shape(c.entry) +
                   "'");
      Store(stored, type);

      const auto result = Utils::RemovePathEntry(false, shape(c.entry));

      EXPECT_TRUE(result.has_value());
      if (!result.has_value()) continue;
      EXPECT_EQ(*result, c.written != nullptr);
      ExpectStored(c.written != nullptr ? shape(c.written) : stored, type);
    }
  }
}

TEST_F(PathEntryTest, LettersBeyondAsciiAreComparedExactlyAndKeptIntact) {
  struct Case {
    const char* stored;
    const char* entry;
    const char* written;  // nullptr: nothing written
  };
  const Case kCases[] = {
      {.stored = "C:\\V\xC3\xB6rn;C:\\X", .entry = "C:\\V\xC3\x96rn", .written = nullptr},
      {.stored = "C:\\V\xC3\xB6rn;C:\\X", .entry = "c:\\V\xC3\xB6RN", .written = "C:\\X"},
      // U+1F600, a surrogate pair in the stored UTF-16.
      {.stored = "C:\\\xF0\x9F\x98\x80;C:\\X", .entry = "C:\\X", .written = "C:\\\xF0\x9F\x98\x80"},
      {.stored = "C:\\X;C:\\\xF0\x9F\x98\x80", .entry = "c:\\\xF0\x9F\x98\x80", .written = "C:\\X"},
      {.stored = "C:\\X\\;C:\\Y", .entry = "C:\\X", .written = nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.stored + "' without '" + c.entry + "'");
    Store(c.stored, kRegSz);
    const auto result = Utils::RemovePathEntry(false, c.entry);
    EXPECT_TRUE(result.has_value());
    if (!result.has_value()) continue;
    EXPECT_EQ(*result, c.written != nullptr);
    ExpectStored(c.written != nullptr ? c.written : c.stored, kRegSz);
  }
}

TEST_F(PathEntryTest, ValueLongerThanTheFirstBufferIsReadWhole) {
  // About 9000 bytes of UTF-16: more than twice the first read.
  std::string head;
  for (int i = 0; i < 300; ++i) head += "C:\\Tools\\p" + std::to_string(1000 + i) + ";";
  head += "C:\\Vorn\\bin";
  Store(head + ";C:\\Last", kRegExpandSz);
  ASSERT_GT(RegString(head).size(), 2u * 4096u);

  const auto result = Utils::RemovePathEntry(false, "C:\\Last");

  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  ExpectStored(head, kRegExpandSz);
}

TEST_F(PathEntryTest, OnlyOneTerminatingNulIsDropped) {
  // "A;B" followed by two NUL units: the first NUL belongs to the last entry.
  StoreRaw(kRegSz, {'A', 0, ';', 0, 'B', 0, 0, 0, 0, 0});

  const auto missed = Utils::RemovePathEntry(false, "B");
  ASSERT_TRUE(missed.has_value());
  EXPECT_FALSE(*missed);

  const auto removed = Utils::RemovePathEntry(false, "A");
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(*removed);
  const auto value = Stored();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->data, (std::vector<std::uint8_t>{'B', 0, 0, 0, 0, 0}));
}

// A Path that is not there holds no entry: already gone, nothing written.
// One that is no string is no Path the edit can read: a failure.
TEST_F(PathEntryTest, MissingValueHoldsNothingNonStringValueFails) {
  box_.DeleteValue(kHkeyCurrentUser, kUserEnvironmentKey, "Path");
  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\X"), false);
  EXPECT_FALSE(Stored().has_value());

  // "C:\X" and "C:\Y" as a list of strings: a type the PATH never has.
  const std::vector<std::uint8_t> multi = {'C', 0,   ':', 0,    '\\', 0,   'X', 0, 0, 0, 'C',
                                           0,   ':', 0,   '\\', 0,    'Y', 0,   0, 0, 0, 0};
  StoreRaw(platform::kRegMultiSz, multi);
  EXPECT_EQ(Utils::RemovePathEntry(false, "C:\\X"),
            std::unexpected(Utils::Error::FailedToUpdateEnvironment()));
  const auto value = Stored();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, platform::kRegMultiSz);
  EXPECT_EQ(value->data, multi);
}

TEST_F(PathEntryTest, MachineScopeEditsTheMachineValueOnly) {
  vorn_test::ScopedValueRestore machinePath(box_, kHkeyLocalMachine, kMachineEnvironmentKey,
                                            "Path");
  const std::string both = "%SystemRoot%\\system32;C:\\Vorn\\bin;%SystemRoot%";
  box_.SetString(kHkeyLocalMachine, kMachineEnvironmentKey, "Path", both, kRegExpandSz);
  Store(both, kRegSz);

  const auto result = Utils::RemovePathEntry(true, "c:\\vorn\\BIN");

  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  const auto machine = box_.GetValue(kHkeyLocalMachine, kMachineEnvironmentKey, "Path");
  ASSERT_TRUE(machine.has_value());
  EXPECT_EQ(machine->type, kRegExpandSz);
  EXPECT_EQ(machine->data, RegString("%SystemRoot%\\system32;%SystemRoot%"));
  ExpectStored(both, kRegSz);  // the user's value untouched
}

}  // namespace
