// Replaces the global operator new and delete with ones that count allocations, for the figures
// of heap allocations per frame. Include it in the one source file of a benchmark program.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// Out of line, so the compiler does not pair an inlined free with a new it can see.
[[gnu::noinline]] static void benchRelease(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { benchRelease(p); }
void operator delete[](void* p) noexcept { benchRelease(p); }
void operator delete(void* p, std::size_t) noexcept { benchRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { benchRelease(p); }
void operator delete(void* p, std::align_val_t) noexcept { benchRelease(p); }
void operator delete[](void* p, std::align_val_t) noexcept { benchRelease(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { benchRelease(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { benchRelease(p); }
