// Time to take one entry out of a PATH value of the largest size Windows
// accepts for an environment variable (32,767 characters), in the in-memory
// Windows, and of the text edit alone. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/path_list.h"
#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "platform/windows.h"
#include "utils/utils.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fake = platform::fake;

constexpr std::size_t kMaxLength = 32767;
constexpr int kRounds = 2000;

// Entries "C:\Tools\pkg00000\bin" (21 characters) up to kMaxLength.
std::vector<std::string> MakeEntries() {
  std::vector<std::string> entries;
  std::size_t length = 0;
  for (int i = 0;; ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "C:\\Tools\\pkg%05d\\bin", i);
    const std::size_t next = length + (entries.empty() ? 0 : 1) + std::string(entry).size();
    if (next > kMaxLength) break;
    entries.emplace_back(entry);
    length = next;
  }
  return entries;
}

std::string Join(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) {
    if (!out.empty()) out += ';';
    out += e;
  }
  return out;
}

std::vector<std::uint8_t> RegData(const std::string& text) {
  return VnBase::Utf16LeBytes(VnBase::Utf8ToUtf16(text), true);
}

void StoreUserPath(const std::vector<std::uint8_t>& data) {
  fake::RegKey* key = fake::FindKey(platform::kHkeyCurrentUser, "Environment");
  key->values[u"PATH"] = fake::RegValue{u"Path", platform::kRegExpandSz, data};
  fake::ClearCalls();  // the call log would otherwise grow with every round
}

}  // namespace

int main() {
  fake::Reset();
  const std::vector<std::string> entries = MakeEntries();
  const std::string value = Join(entries);
  const std::vector<std::uint8_t> data = RegData(value);
  std::printf("PATH value: %zu characters, %zu entries, %zu bytes stored\n", value.size(),
              entries.size(), data.size());

  struct Target {
    const char* label;
    std::string entry;
  };
  const Target targets[] = {
      {"first", entries.front()},
      {"middle", entries[entries.size() / 2]},
      {"last", entries.back()},
      {"missing", "C:\\Tools\\pkg99999\\bin"},  // same length as every entry: each is compared
  };

  std::printf("%-8s %16s %16s\n", "entry", "whole edit (us)", "text only (us)");
  for (const Target& t : targets) {
    // Whole operation: open, two queries (the value exceeds the first
    // buffer), edit, write, close. Restoring the value is outside the timing.
    Clock::duration whole{};
    bool answer = false;
    for (int i = 0; i < kRounds; ++i) {
      StoreUserPath(data);
      const auto start = Clock::now();
      const auto result = VnUtils::Utils::RemovePathEntry(false, t.entry);
      whole += Clock::now() - start;
      answer = result.value_or(false);
    }
    Clock::duration text{};
    std::size_t left = 0;
    for (int i = 0; i < kRounds; ++i) {
      const auto start = Clock::now();
      const auto edited = VnBase::RemovePathSegment(value, t.entry);
      text += Clock::now() - start;
      left += edited ? edited->size() : 0;
    }
    const auto us = [](Clock::duration d) {
      return std::chrono::duration<double, std::micro>(d).count() / kRounds;
    };
    std::printf("%-8s %16.2f %16.2f   (removed: %s, %zu characters left)\n", t.label, us(whole),
                us(text), answer ? "yes" : "no", left / kRounds);
  }
  return 0;
}
