// The loadbox program: the split box without a frame, run from the last
// preparatory step on through the load cycles.
#pragma once

#include "particle/model.hpp"
#include "programs/stages/stages.hpp"

// Start-up and set-up up to the time loop: banner, result files, an empty
// frame model, the split-box bed, echo, first snapshots, load table.
phase_lengths loadbox_setup(model& m);
// The frame model of a run without a frame: no node, no element, no band
// matrix; the load table and the fixed-size work arrays exist.
void alloc_empty_frame_model(model& m);
// One pass of the time loop for step m.steps.ITIMEfem: split-box particle
// step and result records.
void loadbox_step(model& m, const phase_lengths& ph);
// The whole control flow of the program; returns the exit status.
int loadbox_main(model& m);
