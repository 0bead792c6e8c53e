// The splitbox program: the coupled bed and frame in the 11-wall split box,
// whose upper box is sheared in the load cycles.
#pragma once

#include "particle/model.hpp"
#include "programs/stages/stages.hpp"

// Start-up and set-up up to the time loop, as in trackbox, with the split
// box's cell-grid box, particle routines and frame check.
phase_lengths splitbox_setup(model& m);
// One pass of the time loop for step m.steps.ITIMEfem: split-box particle
// step, frame step when due, end forces, result records.
void splitbox_step(model& m, const phase_lengths& ph);
// The whole control flow of the program; returns the exit status.
int splitbox_main(model& m);
