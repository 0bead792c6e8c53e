// The trackbox program's own result records: the shear force on wall 3 and the
// end forces at three frame nodes every 100 steps once the preparatory stages
// are over. The window block of walls 3 and 5 is shared (stages/records.hpp).
#pragma once

#include "particle/model.hpp"

// FORCE_X.DAT follows degree of freedom 157 (node 27).
void check_frame_for_result_records(model& m);

// "shearforce.dat" (unit 73) and "FORCE_X.DAT" (unit 68).
void write_hundred_step_block(model& m);
