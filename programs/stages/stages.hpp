// Stages of the main programs' start-up and time loop that trackbox, splitbox
// and loadbox share. Where a stage calls a particle routine that the split box
// replaces, it takes the variant of the box the run holds (m.box).
#pragma once

#include <cstdint>
#include <string>

#include "particle/model.hpp"

// Step counts handed to every particle step: the growing phase (always
// empty), the three preparatory stages together, one load cycle.
struct phase_lengths {
  std::int32_t NGrowth = 0;
  std::int32_t NShear = 0;
  std::int32_t NLoad = 0;
};

// Last step of the preparatory stages.
inline std::int32_t preparatory_end(const phase_lengths& ph) { return ph.NShear + ph.NGrowth; }

// The banner, the frame deck's name (printed prompt, console not read) and
// the eight frame result files on units 66 to 73. Returns the deck name.
std::string start_up(model& m);
// The frame from its deck: unit 10 opened, "Output File Name", the deck read,
// the band matrices assembled, damped, loaded and supported, the node
// positions set.
void set_up_frame(model& m, const std::string& deck_name);
// The cell-grid box before the clump builder widens it to the bed: lower
// corner (-0.1, -0.1, -0.1) m, upper corner (0.5, 2.5, 1.1) m for the track
// box and (1.2, 0.4, 1.1) m for the split box.
void preset_cell_grid_box(model& m);
// Particle deck, particle result files, beam storage, the bed (restart file or
// fresh start), cell indices and load records, the echo, the phase lengths,
// the column headers, the clump tags and the first snapshots.
phase_lengths set_up_particles(model& m);
// Beam radius, the load table with Force_rail.dat, the recorded-wall records.
void set_up_load_table_and_wall_records(model& m);
// The whole set-up of a coupled program (trackbox, splitbox) up to its time
// loop: start-up, the frame with check_frame refusing one too small for the
// program's records, the cell-grid box, the particles, the Newmark set-up and
// the load table.
phase_lengths set_up_coupled_run(model& m, void (&check_frame)(model&));

// The time loop: one pass for each step ITIMEfem from first up to nstep as it
// stands at loop entry (none when nstep is smaller), then every file closed.
void run_time_loop(model& m, std::int32_t first, const phase_lengths& ph,
                   void (&pass)(model&, const phase_lengths&));

// The particle side of every pass of a time loop: the step line and the
// particle step of the box the run holds.
void particle_pass(model& m, const phase_lengths& ph);
// The frame's share of a coupled step: the load vector cleared, the frame
// step when due, the element end forces.
void advance_frame(model& m);

