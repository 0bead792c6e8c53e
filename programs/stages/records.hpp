// Result records the three programs share: the schedule of the 100-step and
// window blocks, the window block of the two recorded walls, the x force sum
// of a recorded wall, and the check that the frame holds the followed nodes.
#pragma once

#include <cstdint>
#include <string>

#include "particle/model.hpp"

// The records fall on the steps that leave 1 when divided by 100: from T0
// (the last preparatory step) on for the 100-step block, and inside the second
// load cycle, its first following step included, for the window block.
bool hundred_step_block_due(const model& m, std::int32_t T0);
bool window_block_due(const model& m, std::int32_t T0);
// Steps of one load cycle of 0.36 s, as the window schedule forms it.
std::int32_t window_cycle_steps(const model& m);

// Ends the run with a message naming the frame deck, its node and
// degree-of-freedom counts and the records that follow degree of freedom
// `needed`, when the frame has fewer than that.
void require_frame_dofs(model& m, platform::index_t available, std::int32_t needed,
                        const std::string& records);

// Sum of the first n x forces of a recorded wall's contact records, in
// record order (0 without records).
double recorded_force_sum(const vec1<double>& fx, std::int32_t n);

// The records due after the particle step (and frame) of step ITIMEfem: the
// program's 100-step block, then the window block.
void write_due_records(model& m, std::int32_t T0, void (&hundred_step_block)(model&));

// "FORCE_3.DAT" (unit 70, recorded wall A) and "FORCE_5.DAT" (unit 71,
// recorded wall B): walls 3 and 5 of the track box, 7 and 9 of the split box.
void write_window_block(model& m);
