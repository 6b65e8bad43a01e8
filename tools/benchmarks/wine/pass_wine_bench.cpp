// The uninstall pass on real files under Wine, against a lower bound: a
// program that makes only the same DeleteFileW and RemoveDirectoryW calls in
// the same order, with no list to read. Prints medians and their ratio.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/benchmarks/wine/sample_tree.h"
#include "tools/benchmarks/wine/timing.h"
#include "utils/utils.h"

namespace {

using vorn_bench::Median;
using vorn_bench::Seconds;

const std::wstring kRoot = L"C:\\vorn-bench\\App";

struct Tree {
  std::vector<std::wstring> undo;  // the removals, in the pass's order
  std::vector<bool> undoIsFolder;
};

Tree LayOut(int n) {
  const std::vector<vorn_bench::ListedItem> items = vorn_bench::LayOutSampleTree(kRoot, n);
  Tree tree;
  for (std::size_t i = items.size(); i-- > 0;) {
    tree.undo.push_back(kRoot + L"\\" + items[i].line);
    tree.undoIsFolder.push_back(items[i].folder);
  }
  return tree;
}

double TimePass(int n) {
  LayOut(n);
  LARGE_INTEGER a, b;
  ::QueryPerformanceCounter(&a);
  const bool ok = VnUtils::Utils::UninstallPass("C:\\vorn-bench\\App", false, false).has_value();
  ::QueryPerformanceCounter(&b);
  if (!ok) std::printf("  pass failed\n");
  ::CreateDirectoryW(kRoot.c_str(), nullptr);
  return Seconds(a, b);
}

double TimeLowerBound(int n) {
  const Tree tree = LayOut(n);
  LARGE_INTEGER a, b;
  ::QueryPerformanceCounter(&a);
  for (std::size_t i = 0; i < tree.undo.size(); ++i) {
    if (tree.undoIsFolder[i]) {
      ::RemoveDirectoryW(tree.undo[i].c_str());
    } else {
      ::DeleteFileW(tree.undo[i].c_str());
    }
  }
  ::DeleteFileW((kRoot + L"\\install.lst").c_str());
  ::QueryPerformanceCounter(&b);
  return Seconds(a, b);
}

}  // namespace

int main() {
  constexpr int kRuns = 5;
  std::printf(
      "uninstall pass under Wine vs the same removals alone (median of %d, fresh tree each)\n",
      kRuns);
  for (int n : {2000, 20000}) {
    std::vector<double> pass, bound;
    for (int run = 0; run < kRuns; ++run) {
      ::CreateDirectoryW(L"C:\\vorn-bench", nullptr);
      ::CreateDirectoryW(kRoot.c_str(), nullptr);
      // Alternate which goes first, so neither gains from the other's state.
      if (run % 2 == 0) {
        pass.push_back(TimePass(n));
        bound.push_back(TimeLowerBound(n));
      } else {
        bound.push_back(TimeLowerBound(n));
        pass.push_back(TimePass(n));
      }
      ::RemoveDirectoryW(kRoot.c_str());
    }
    const double p = Median(pass);
    const double l = Median(bound);
    std::printf("  %6d files: pass %.3f s, lower bound %.3f s, ratio %.3f\n", n, p, l, p / l);
  }
  ::RemoveDirectoryW(L"C:\\vorn-bench");
  return 0;
}
