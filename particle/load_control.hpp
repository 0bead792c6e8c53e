// The target load of the load control, as a function of the step, so that
// the waveforms can be checked on their own.
#pragma once

#include <cstdint>

#include "particle/model.hpp"

// Target load P (N) at g steps into the load cycles (g < 0 before them).
// For the table waveform table_index receives the table entry used; it is 0
// for the other waveforms.
double target_load(const model& m, std::int32_t g, std::int32_t& table_index);
