// Counts every allocation of the test program, to show that a routine needs
// no new storage once it has run. It replaces the global operator new and
// delete, so one file of a test program includes it, and only one.
// (The replacement operators pair malloc with free; the compiler cannot see
// that through the inlining.)
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace testing_support {
inline std::atomic<long> allocation_count{0};
}  // namespace testing_support

void* operator new(std::size_t n) {
  ++testing_support::allocation_count;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
