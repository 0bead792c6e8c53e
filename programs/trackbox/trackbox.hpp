// The trackbox program: the coupled bed and frame in the track box.
#pragma once

#include "particle/model.hpp"

// The whole control flow of the program; returns the exit status.
int trackbox_main(model& m);
