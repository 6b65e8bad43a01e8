// How fast install.lst is read, and what its lines cost in memory: a list of
// 1,000,000 lines in the in-memory Windows, read with InstalledFiles::Load.
// Prints figures only.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "platform/fake/fake_windows.h"
#include "tools/benchmarks/heap_count.h"
#include "utils/installed_files.h"

namespace {

using vorn_bench::liveBytes;
using vorn_bench::peakBytes;

// VmHWM (peak resident set) of this process in kB, 0 when unknown.
long PeakResidentKb() {
  // If the file cannot be opened, the first getline fails and the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is 6 characters long; strtol skips the blanks after it and stops at the unit.
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Lets the next VmHWM start from the current resident size (Linux 4.0+).
bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The stream buffers the write, so without the flush good() would answer before the kernel had
  // taken or refused it.
  clear.flush();
  return clear.good();
}

std::string MakeList(int count) {
  std::string bytes;
  // Enough for the list used here: its longest line is the HKCU prefix of 25 characters, six
  // digits and the line end, 33 bytes in all.
  bytes.reserve(static_cast<std::size_t>(count) * 40);
  const char* const kinds[] = {"bin\\tools\\vorn-", "HKCU:Software\\Vorn\\Tools\\", "lib\\",
                               "__user/share\\doc\\"};
  // The kinds take turns: 0 gives "bin\tools\vorn-0.exe", 1 gives "HKCU:Software\Vorn\Tools\1",
  // and 4 starts again with the first.
  for (int i = 0; i < count; ++i) {
    bytes += kinds[i % 4];
    bytes += std::to_string(i);
    bytes += i % 4 == 0 ? ".exe\r\n" : "\r\n";
  }
  return bytes;
}

}  // namespace

int main() {
  constexpr int kLines = 1'000'000;
  constexpr int kRuns = 5;
  const std::u16string path = u"C:\\Program Files\\Vorn\\install.lst";

  platform::fake::Reset();
  {
    // The enclosing block frees this text before the first load.
    const std::string bytes = MakeList(kLines);
    std::printf("list: %d lines, %zu bytes\n", kLines, bytes.size());
    platform::fake::AddFile(path, bytes);
  }

  const std::string utf8Path = "C:\\Program Files\\Vorn\\install.lst";
  double best = 1e300;
  std::size_t heapPerLoad = 0;
  long residentPerLoadKb = 0;
  bool residentReset = false;
  for (int run = 0; run < kRuns; ++run) {
    platform::fake::ClearCalls();
    // Must come before the reading below, or the peak of an earlier load would hide the growth of
    // this one.
    residentReset = ResetPeakResident();
    const long residentBefore = PeakResidentKb();
    const std::size_t liveBefore = liveBytes;
    // Lowers the peak to what is live now, so that the difference taken after the load is its own
    // growth: 10 MB live and a peak of 90 MB give 80 MB.
    peakBytes = liveBytes;

    const auto start = std::chrono::steady_clock::now();
    std::size_t lines = 0;
    {
      VnUtils::InstalledFiles list;
      const auto loaded = list.Load(utf8Path);
      lines = list.lines.size();
      if (!loaded || lines != kLines) {
        std::printf("load failed or incomplete: %zu lines\n", lines);
        return 1;
      }
      // Taken while the list still exists, so freeing its lines is not part of the time.
      const auto stop = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    // Memory keeps the largest of the loads, whereas time keeps the smallest.
    heapPerLoad = std::max(heapPerLoad, peakBytes - liveBefore);
    residentPerLoadKb = std::max(residentPerLoadKb, PeakResidentKb() - residentBefore);
  }

  std::printf("time per line: %.1f ns (best of %d loads, %.1f ms per load)\n", best / kLines, kRuns,
              best / 1e6);
  std::printf("peak heap per line: %.1f bytes (%.1f MB per load, lines and buffers)\n",
              static_cast<double>(heapPerLoad) / kLines, static_cast<double>(heapPerLoad) / 1e6);
  if (residentReset) {
    std::printf("peak resident growth per line: %.1f bytes (VmHWM, %.1f MB per load)\n",
                residentPerLoadKb * 1024.0 / kLines, residentPerLoadKb / 1024.0);
  } else {
    std::printf("peak resident growth: unknown (VmHWM could not be reset)\n");
  }
  return 0;
}
