// Schedules of the particle step, as pure functions of the step number, so
// that the phase, friction, gravity, rebuild and dump decisions can be checked
// on their own.
#pragma once

#include <cstdint>

#include "particle/model.hpp"

// The phase banner written at step it: "\tGROWING:", "\tSTABLE:",
// "\tLOADING:" or nullptr when none is due.
const char* phase_banner(std::int32_t it, std::int32_t NShear, std::int32_t NGrowth);

// Sphere friction coefficient of step it.
double friction_for_step(const run_parameters& p, std::int32_t ncyc, std::int32_t it, std::int32_t NShear,
                         std::int32_t NGrowth, std::int32_t NLoad);

// True when the neighbour lists are rebuilt at step it.
bool lists_due(std::int32_t it, std::int32_t istep, std::int32_t isearch);

// True inside the hold and end-of-hold stages, where gravity is 9.8 whatever
// the deck says.
bool in_gravity_window(std::int32_t it, std::int32_t G, std::int32_t L);

// True when step it writes the sphere dump: every 200 steps in the track box,
// every 30000 in the split box, from the end of the preparatory stages on.
bool dump_due(std::int32_t it, std::int32_t G, std::int32_t L);
bool dump_due_splitbox(std::int32_t it, std::int32_t G, std::int32_t L);
