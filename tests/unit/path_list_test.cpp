// The PATH text edit on its own: which segment goes and what is left.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/path_list.h"

namespace {

using VnBase::RemovePathSegment;

TEST(RemovePathSegment, RemovesTheFirstMatchingSegmentOnly) {
  struct Case {
    const char* value;
    const char* entry;
    const char* left;  // nullptr: no match
  };
  const Case kCases[] = {
      // Position of the segment: the ";" before it goes with it.
      {.value = "A;B;C", .entry = "B", .left = "A;C"},
      {.value = "A;B;C", .entry = "A", .left = "B;C"},
      {.value = "A;B;C", .entry = "C", .left = "A;B"},
      {.value = "A", .entry = "A", .left = ""},
      {.value = "A;", .entry = "A", .left = ""},
      {.value = "A;B;", .entry = "B", .left = "A;"},
      {.value = ";A;B", .entry = "A", .left = "B"},
      {.value = ";;A", .entry = "A", .left = ""},
      {.value = "A;;B", .entry = "A", .left = ";B"},
      {.value = "A;;B", .entry = "B", .left = "A;"},
      {.value = "A;B;A", .entry = "A", .left = "B;A"},
      {.value = "B;A;A", .entry = "A", .left = "B;A"},
      // Empty entries are segments too.
      {.value = "", .entry = "", .left = ""},
      {.value = "A;;B", .entry = "", .left = "A;B"},
      {.value = "A;B;", .entry = "", .left = "A;B"},
      {.value = ";A", .entry = "", .left = "A"},
      {.value = "A;B", .entry = "", .left = nullptr},
      {.value = "", .entry = "A", .left = nullptr},
      // Only ASCII letters fold; everything else is compared as stored.
      {.value = "c:\\tools;D:\\x", .entry = "C:\\TOOLS", .left = "D:\\x"},
      {.value = "C:\\V\xC3\xB6rn;D:\\x", .entry = "C:\\V\xC3\x96rn", .left = nullptr},
      {.value = "C:\\V\xC3\xB6rn;D:\\x", .entry = "c:\\v\xC3\xB6RN", .left = "D:\\x"},
      {.value = "C:\\X;C:\\Y", .entry = "C:\\X\\", .left = nullptr},
      {.value = "C:\\X\\;C:\\Y", .entry = "C:\\X", .left = nullptr},
      {.value = " C:\\X;C:\\Y", .entry = "C:\\X", .left = nullptr},
      {.value = "\"C:\\X\";C:\\Y", .entry = "C:\\X", .left = nullptr},
      {.value = "%VORN%\\bin;C:\\Y", .entry = "%vorn%\\BIN", .left = "C:\\Y"},
      {.value = "AB;A", .entry = "A", .left = "AB"},
      {.value = "A;AB", .entry = "AB", .left = "A"},
      // An entry holding the separator never matches, even where its text occurs.
      {.value = "A;B;C", .entry = "A;B", .left = nullptr},
      {.value = "A;B", .entry = ";", .left = nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("value '" + std::string(c.value) + "' entry '" + c.entry + "'");
    const std::optional<std::string> left = RemovePathSegment(c.value, c.entry);
    if (c.left == nullptr) {
      EXPECT_EQ(left, std::nullopt);
    } else {
      EXPECT_EQ(left, std::optional<std::string>(c.left));
    }
  }
}

TEST(RemovePathSegment, KeepsEmbeddedNulsAsText) {
  using namespace std::string_literals;
  EXPECT_EQ(RemovePathSegment("A;B\0"s, "A"), std::optional<std::string>("B\0"s));
  EXPECT_EQ(RemovePathSegment("A;B\0"s, "B"), std::nullopt);
  EXPECT_EQ(RemovePathSegment("A;B\0"s, "B\0"s), std::optional<std::string>("A"));
}

}  // namespace
