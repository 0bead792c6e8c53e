// The restart branch of the set-up of all three programs.
#pragma once

#include "particle/model.hpp"

// Reads the restart file (with its clumps and cell grid rebuilt), prints the
// mean sphere mass after "massmean:" and fixes the step counts of the run:
// istep = max(start step of the file, end of the preparatory stages) and
// nstep = ncyc load cycles after it.
void restart_branch(model& m);
