// Minimal until the record layer lands.
#include "platform/io.hpp"

#include <iostream>

namespace platform {
struct unit_state {};
io_context::io_context() : out(&std::cout), in(&std::cin) {}
io_context::~io_context() = default;
void close_all_units(io_context&) {}
}  // namespace platform
