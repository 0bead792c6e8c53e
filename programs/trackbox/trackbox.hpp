// The trackbox program: the coupled bed and frame in the track box.
#pragma once

#include "particle/model.hpp"
#include "programs/stages/stages.hpp"

// Start-up and set-up up to the time loop: banner, frame, bed, echo, first
// snapshots, Newmark set-up, load table.
phase_lengths trackbox_setup(model& m);
// One pass of the time loop for step m.steps.ITIMEfem: particle step, frame
// step when due, end forces, result records.
void trackbox_step(model& m, const phase_lengths& ph);
// The whole control flow of the program; returns the exit status.
int trackbox_main(model& m);
