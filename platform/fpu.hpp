// Floating-point control of the processor.
#pragma once

namespace platform {

// Denormal results are flushed to zero and denormal operands read as zero.
// Called first thing in every program, before any other arithmetic.
void set_flush_to_zero();

// True when both modes are in force (for tests).
bool flush_to_zero_is_set();

}  // namespace platform
