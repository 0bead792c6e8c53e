/*
 * Runs the loadbox program on a heap-held model, flush-to-zero set first.
 */
#include <memory>

#include "platform/fpu.hpp"
#include "programs/loadbox/loadbox.hpp"

int main() {
  platform::set_flush_to_zero();
  auto m = std::make_unique<model>();
  return loadbox_main(*m);
}
