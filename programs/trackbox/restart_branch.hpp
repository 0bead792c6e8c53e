// The restart branch of the trackbox set-up.
#pragma once

#include "particle/model.hpp"

// Reads the restart file (with its clumps and cell grid rebuilt), prints the
// mean sphere mass after "massmean:" and fixes the step counts of the run:
// istep = max(start step of the file, end of the preparatory stages) and
// nstep = ncyc load cycles after it.
void trackbox_restart_branch(model& m);
