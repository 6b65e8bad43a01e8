// Counts the heap of a benchmark program: the one source of a program that
// includes this header replaces the global operator new and delete with ones
// that keep the live and the peak number of bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vorn_bench {

inline std::size_t liveBytes = 0;
inline std::size_t peakBytes = 0;

// Each block carries its size in front, kept at the strictest alignment.
inline constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace vorn_bench

// Replacement functions may not be inline: defined once, in the including
// program's only source.
void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + vorn_bench::kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  vorn_bench::liveBytes += size;
  vorn_bench::peakBytes = std::max(vorn_bench::peakBytes, vorn_bench::liveBytes);
  return block + vorn_bench::kHeader;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - vorn_bench::kHeader;
  vorn_bench::liveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
