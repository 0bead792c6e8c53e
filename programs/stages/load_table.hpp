// The load table of the table waveform: SleeperForce.txt on unit 58.
#pragma once

#include "particle/model.hpp"

// Reads the 6001 load values (the second value of each record) into
// load_table, echoes each on the console, and opens Force_rail.dat on unit 228
// for the load control's echo records.
void read_load_table(model& m);
