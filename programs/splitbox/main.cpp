#include <memory>

#include "platform/fpu.hpp"
#include "programs/splitbox/splitbox.hpp"

int main() {
  platform::set_flush_to_zero();
  auto m = std::make_unique<model>();
  return splitbox_main(*m);
}
