// The uninstall pass over large synthetic installations in the in-memory
// Windows: time per line and how it grows, and peak memory per line.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/text.h"
#include "platform/fake/fake_windows.h"
#include "utils/utils.h"

namespace {

namespace fake = platform::fake;

// Times one uninstall pass over 100,000 files and another over 1,000,000, to show whether the time
// per line stays level as the list grows. Run builds the files and their list in the in-memory
// Windows, starts the clock only after that, and reports the memory figure through its pointer.
// The peak is read from the process's VmHWM line, in kB, and counts as 0 when that line cannot be
// found.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// n files, 100 to a folder, folders listed before their contents.
double Run(std::size_t n, long* peakKb) {
  fake::Reset();
  const std::string dir = "C:\\Vorn";
  std::string list;
  // A folder line is added at every hundredth file: 250 files give d0, d1 and d2, and so 253
  // lines.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string folder = "d" + std::to_string(i / 100);
    if (i % 100 == 0) list += folder + "\\\r\n";
    const std::string file = folder + "\\f" + std::to_string(i) + ".dll";
    list += file + "\r\n";
    fake::AddFile(VnBase::Utf8ToUtf16(dir + "\\" + file), "x");
  }
  fake::AddFile(VnBase::Utf8ToUtf16(dir + "\\install.lst"), list);
  list.clear();
  // clear() alone would keep the capacity; this asks for the memory to be given back before the
  // pass.
  list.shrink_to_fit();
  const long before = PeakKilobytes();
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = VnUtils::Utils::UninstallPass(dir, false, false).has_value();
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *peakKb = PeakKilobytes() - before;
  if (!ok) std::printf("  pass failed\n");
  return seconds;
}

}  // namespace

int main() {
  std::printf("uninstall pass through the in-memory Windows (files in folders of 100)\n");
  long peak100k = 0;
  long peak1m = 0;
  const double t100k = Run(100000, &peak100k);
  const double t1m = Run(1000000, &peak1m);
  // 100,000 files in folders of 100 add 1,000 folder lines, hence 101,000; the larger list has
  // 1,010,000 for the same reason.
  std::printf("  %8zu lines: %7.3f s, %6.0f ns/line, peak +%ld KiB (%.0f bytes/line)\n",
              std::size_t{101000}, t100k, t100k / 101000 * 1e9, peak100k,
              peak100k * 1024.0 / 101000);
  std::printf("  %8zu lines: %7.3f s, %6.0f ns/line, peak +%ld KiB (%.0f bytes/line)\n",
              std::size_t{1010000}, t1m, t1m / 1010000 * 1e9, peak1m, peak1m * 1024.0 / 1010000);
  // The second list has ten times the lines of the first, so 0.5 s and 5 s would print 10.00.
  std::printf("  time ratio 1M/100k: %.2f (linear is 10)\n", t1m / t100k);
  return 0;
}
