// Counts heap allocations for the figures of allocations per frame. Include it in the one source
// file of a benchmark program. Two counters:
// - g_allocations: calls of the global operator new (replaced here);
// - g_mallocs: every malloc-family call in the process, libraries included (malloc, calloc,
//   realloc, memalign and its relatives are interposed here and forwarded to glibc).
#pragma once
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> g_allocations{0};
inline std::atomic<long> g_mallocs{0};
// While set, every malloc-family call writes its call stack to stderr (for finding the callers).
inline std::atomic<bool> g_traceMallocs{false};
inline thread_local bool t_tracing = false;
inline void countMalloc() {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  if (g_traceMallocs.load(std::memory_order_relaxed) && !t_tracing) {
    t_tracing = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, 2);
    (void)!write(2, "----\n", 5);
    t_tracing = false;
  }
}
}

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

void* malloc(std::size_t n) noexcept {
  bench::countMalloc();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  bench::countMalloc();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
  bench::countMalloc();
  return __libc_realloc(p, n);
}
void* memalign(std::size_t al, std::size_t n) noexcept {
  bench::countMalloc();
  return __libc_memalign(al, n);
}
void* aligned_alloc(std::size_t al, std::size_t n) noexcept {
  bench::countMalloc();
  return __libc_memalign(al, n);
}
int posix_memalign(void** out, std::size_t al, std::size_t n) noexcept {
  bench::countMalloc();
  void* p = __libc_memalign(al, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(std::size_t n) noexcept {
  bench::countMalloc();
  return __libc_valloc(n);
}
void* pvalloc(std::size_t n) noexcept {
  bench::countMalloc();
  return __libc_pvalloc(n);
}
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
