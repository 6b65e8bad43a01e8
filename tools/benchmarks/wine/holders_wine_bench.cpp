// What asking who holds a busy file adds to a failed uninstall under Wine:
// the pass that fails on a file this program holds open (101 tries), then
// the report's question to the Restart Manager, the first time (which loads
// its library) and after. Wine's Restart Manager lists nobody, so no name is
// added; the time is that of its calls.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/benchmarks/wine/timing.h"
#include "utils/file_holders.h"
#include "utils/utils.h"

namespace {

using vorn_bench::Median;
using vorn_bench::Seconds;

const std::wstring kRoot = L"C:\\vorn-bench-holders";
const std::wstring kApp = kRoot + L"\\App";

bool Write(const std::wstring& path, const std::string& text) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(h);
  return ok != 0;
}

}  // namespace

int main() {
  ::CreateDirectoryW(kRoot.c_str(), nullptr);
  ::CreateDirectoryW(kApp.c_str(), nullptr);
  const std::wstring file = kApp + L"\\a.dll";
  if (!Write(file, "x") || !Write(kApp + L"\\install.lst", "a.dll\r\n")) {
    std::printf("  cannot lay out %ls\n", kApp.c_str());
    return 1;
  }
  // Held as another program would: read and write shared, deletion not.
  HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);

  std::printf("a failed uninstall of one file held open, under Wine\n");
  LARGE_INTEGER a, b;
  ::QueryPerformanceCounter(&a);
  auto pass = VnUtils::Utils::UninstallPass("C:\\vorn-bench-holders\\App", false, false);
  ::QueryPerformanceCounter(&b);
  std::printf("  the pass, 101 tries:                      %.3f s (%s, last refusal %lu)\n",
              Seconds(a, b), pass ? "succeeded" : "failed",
              pass ? 0ul : static_cast<unsigned long>(pass.error().LastRefusal().value_or(0)));

  const auto error = VnUtils::Utils::Error::FailedToDeleteFile("C:\\vorn-bench-holders\\App\\a.dll",
                                                               ERROR_SHARING_VIOLATION);
  ::QueryPerformanceCounter(&a);
  std::string note = VnUtils::HoldersNote(error);
  ::QueryPerformanceCounter(&b);
  std::printf("  who holds it, first (loads the library):  %.3f ms, %zu bytes added to the box\n",
              Seconds(a, b) * 1e3, note.size());
  std::vector<double> later;
  for (int i = 0; i < 51; ++i) {
    ::QueryPerformanceCounter(&a);
    note = VnUtils::HoldersNote(error);
    ::QueryPerformanceCounter(&b);
    later.push_back(Seconds(a, b));
  }
  std::printf("  who holds it, later (median of 51):       %.3f ms\n", Median(later) * 1e3);
  std::printf("  without the Restart Manager:              no question, 0 ms\n");

  ::CloseHandle(held);
  ::DeleteFileW(file.c_str());
  ::DeleteFileW((kApp + L"\\install.lst").c_str());
  ::RemoveDirectoryW(kApp.c_str());
  ::RemoveDirectoryW(kRoot.c_str());
  return 0;
}
