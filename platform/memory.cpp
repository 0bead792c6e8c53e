/*
 * Lowers the soft address-space limit to the total that sysinfo reports; a failed query leaves it
 * unchanged.
 */
#include "platform/memory.hpp"

#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace platform {

unsigned long long machine_memory() {
  struct sysinfo s {};
  if (sysinfo(&s) != 0) return 0;
  // Totals count units of mem_unit bytes; the cast avoids overflow where long is 32 bits.
  return (static_cast<unsigned long long>(s.totalram) + s.totalswap) * s.mem_unit;
}

void limit_storage_to_memory() {
#if !defined(__SANITIZE_ADDRESS__)
  const unsigned long long memory = machine_memory();
  if (memory == 0) return;
  struct rlimit r {};
  if (getrlimit(RLIMIT_AS, &r) != 0) return;
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur <= memory) return;
  // The soft limit cannot exceed the hard one: 16 GB of memory under a hard 8 GB gives 8 GB.
  r.rlim_cur = r.rlim_max != RLIM_INFINITY && r.rlim_max < memory ? r.rlim_max : memory;
  setrlimit(RLIMIT_AS, &r);
#endif
}

}  // namespace platform
