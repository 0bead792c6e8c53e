#include "platform/fpu.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform {

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr unsigned ftz_bit = 0x8000;  // flush denormal results to zero
constexpr unsigned daz_bit = 0x0040;  // read denormal operands as zero
}  // namespace

void set_flush_to_zero() { _mm_setcsr(_mm_getcsr() | ftz_bit | daz_bit); }

bool flush_to_zero_is_set() {
  unsigned csr = _mm_getcsr();
  return (csr & ftz_bit) && (csr & daz_bit);
}
#elif defined(__aarch64__)
// One bit (FZ) covers both directions on this processor.
void set_flush_to_zero() {
  unsigned long fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= (1UL << 24);
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
}
bool flush_to_zero_is_set() {
  unsigned long fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return (fpcr >> 24) & 1UL;
}
#else
#error "no flush-to-zero control for this processor"
#endif

}  // namespace platform
