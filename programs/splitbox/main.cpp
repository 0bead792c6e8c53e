#include <memory>

#include "platform/fpu.hpp"
#include "platform/io.hpp"
#include "platform/memory.hpp"
#include "programs/splitbox/splitbox.hpp"

int main() {
  platform::set_flush_to_zero();
  platform::limit_storage_to_memory();
  auto m = std::make_unique<model>();
  // Storage that no routine of the run could get ends it with error 41.
  return platform::guard_allocation(m->io, 0, [&] { return splitbox_main(*m); });
}
