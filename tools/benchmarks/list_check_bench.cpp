// How fast vorn-list-check checks a list, beside the uninstaller's own
// reading of the same list (InstalledFiles::Load through the in-memory
// Windows): time per line at 100,000 and 1,000,000 lines, and the checker's
// peak heap per line. Then two lists of 40 MB, one of a single line
// ("a\a\a\...", longer than any name Windows takes) and one of a million
// lines: the check's time and peak heap beside the file's size. Prints
// figures only.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "lint/list_checker.h"
#include "platform/fake/fake_windows.h"
#include "tools/benchmarks/heap_count.h"
#include "utils/installed_files.h"

namespace {

using vorn_bench::liveBytes;
using vorn_bench::peakBytes;

// A list as an installer writes it: folders before their contents, files in
// nested folders, keys, Path entries and variables, every name distinct.
std::string MakeList(int count) {
  std::string bytes = "bin\\\r\nbin\\VornUninstall.exe\r\nbin\\VornInstallElevated.exe\r\n";
  bytes.reserve(static_cast<std::size_t>(count) * 40);
  int folder = 0;
  for (int i = 3; i < count; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 8) {
      case 0:
        folder = i;
        bytes += "lib\\pack" + n + "\\\r\n";
        break;
      case 1:
        bytes += "HKCU:Software\\Vorn\\Tools\\" + n + "\r\n";
        break;
      case 2:
        bytes += "USERPATH:C:\\Vorn\\path" + n + "\r\n";
        break;
      case 3:
        bytes += "USERENV:VORN_VAR_" + n + "\r\n";
        break;
      default:
        bytes += "lib\\pack" + std::to_string(folder) + "\\module" + n + ".dll\r\n";
        break;
    }
  }
  return bytes;
}

struct Count : VnLint::FindingSink {
  void Add(const VnLint::Finding&) override { ++findings; }
  std::size_t findings = 0;
};

// 40 MB as one line of "a\" pairs, or as a million distinct 38-byte lines.
std::string FortyMegabytes(bool oneLine) {
  constexpr std::size_t kSize = 40'000'000;
  std::string bytes;
  bytes.reserve(kSize);
  if (oneLine) {
    while (bytes.size() + 2 < kSize) bytes += "a\\";
    bytes += 'a';
    return bytes;
  }
  char line[64];
  for (int i = 0; i < 1'000'000; ++i) {
    std::snprintf(line, sizeof line, "lib\\pack%04d\\module%07d-abcdefg.dll\r\n", i / 1000, i);
    bytes += line;
  }
  return bytes;
}

template <typename Work>
double BestOf(int runs, Work work) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
  }
  return best;
}

}  // namespace

int main() {
  constexpr int kRuns = 3;
  const std::string path = "C:\\Program Files\\Vorn Development Tools\\install.lst";
  for (const int lines : {100'000, 1'000'000}) {
    const std::string bytes = MakeList(lines);
    platform::fake::Reset();
    platform::fake::AddFile(u"C:\\Program Files\\Vorn Development Tools\\install.lst", bytes);

    const double load = BestOf(kRuns, [&] {
      VnUtils::InstalledFiles list;
      if (!list.Load(path) || list.lines.size() != static_cast<std::size_t>(lines)) {
        std::printf("the list did not load whole\n");
        std::exit(1);
      }
    });

    std::size_t findings = 0;
    std::size_t heap = 0;
    const double check = BestOf(kRuns, [&] {
      const std::size_t before = liveBytes;
      peakBytes = liveBytes;
      Count sink;
      VnLint::ListChecker checker(VnLint::CheckOptions{}, sink);
      // In the pieces the program reads.
      for (std::size_t at = 0; at < bytes.size(); at += 1 << 16) {
        checker.Feed(std::string_view(bytes).substr(at, 1 << 16));
      }
      const VnLint::Summary summary = checker.Finish();
      if (summary.lines != static_cast<std::size_t>(lines)) {
        std::printf("the check did not see every line\n");
        std::exit(1);
      }
      findings = sink.findings;
      heap = peakBytes - before;
    });

    std::printf("%d lines, %.1f MB of text, %zu findings\n", lines, bytes.size() / 1e6, findings);
    std::printf("  list reading (InstalledFiles::Load): %.1f ns per line (%.1f ms)\n", load / lines,
                load / 1e6);
    std::printf("  vorn-list-check:                     %.1f ns per line (%.1f ms)\n",
                check / lines, check / 1e6);
    std::printf(
        "  check's peak heap: %.1f bytes per line (%.1f MB; the text is %.1f bytes a line)\n",
        static_cast<double>(heap) / lines, heap / 1e6, static_cast<double>(bytes.size()) / lines);
  }

  for (const bool oneLine : {true, false}) {
    const std::string bytes = FortyMegabytes(oneLine);
    std::size_t heap = 0;
    VnLint::Summary summary;
    const double check = BestOf(kRuns, [&] {
      const std::size_t before = liveBytes;
      peakBytes = liveBytes;
      Count sink;
      VnLint::ListChecker checker(VnLint::CheckOptions{}, sink);
      for (std::size_t at = 0; at < bytes.size(); at += 1 << 16) {
        checker.Feed(std::string_view(bytes).substr(at, 1 << 16));
      }
      summary = checker.Finish();
      heap = peakBytes - before;
    });
    std::printf("%.1f MB in %zu line%s: %zu findings\n", bytes.size() / 1e6, summary.lines,
                summary.lines == 1 ? "" : "s", summary.Findings());
    std::printf(
        "  vorn-list-check: %.1f ms (%.1f ns per byte), peak heap %.1f MB (%.2f times the file)\n",
        check / 1e6, check / static_cast<double>(bytes.size()), heap / 1e6,
        static_cast<double>(heap) / static_cast<double>(bytes.size()));
  }
  return 0;
}
