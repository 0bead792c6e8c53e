// Result records of the split-box programs. Recorded wall A is wall 7 and
// recorded wall B wall 9, the two sides of the upper box. Values are written
// in metres and newtons, without scaling.
#pragma once

#include "particle/model.hpp"

// "shearforce.dat" (unit 73): the step and the x force sums of walls 7 and 9.
void write_shear_force_record(model& m);

// DIS_X.DAT, DIS_Z.DAT, FORCE_X.DAT and FORCE_Z.DAT follow frame nodes 20, 24
// and 44 (degrees of freedom up to 261): ends the run with a message naming
// the frame deck when the frame has fewer degrees of freedom.
void check_frame_for_splitbox_records(model& m);

// The splitbox 100-step block, five records in this order: shearforce.dat
// (73), then the x displacements (DIS_X.DAT, 66), x end forces (FORCE_X.DAT,
// 68), z displacements (DIS_Z.DAT, 67) and z end forces (FORCE_Z.DAT, 69) of
// nodes 20, 24 and 44.
void write_splitbox_hundred_step_block(model& m);
