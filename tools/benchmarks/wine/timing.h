// What the Wine benchmarks time with: seconds between two counter readings,
// and the median of repeated runs (the load of a shared machine comes in
// bursts; the median leaves them out).
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace vorn_bench {

inline double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace vorn_bench
