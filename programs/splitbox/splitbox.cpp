// The splitbox program: trackbox's start-up, frame set-up, particle set-up and
// coupled time loop, in the split box and with its own 100-step records.
#include "programs/splitbox/splitbox.hpp"

#include <cstdint>
#include <string>

#include "frame/frame.hpp"
#include "particle/particle.hpp"
#include "programs/splitbox/split_records.hpp"
#include "programs/trackbox/result_records.hpp"

void splitbox_step(model& m, const phase_lengths& ph) {
  print_step_line(m);
  dem_step_splitbox(m, ph.NShear, ph.NGrowth, ph.NLoad);
  advance_frame(m);
  const std::int32_t T0 = preparatory_end(ph);
  if (hundred_step_block_due(m, T0)) write_splitbox_hundred_step_block(m);
  if (window_block_due(m, T0)) write_window_block(m);
}

phase_lengths splitbox_setup(model& m) {
  m.box = box_kind::split;
  m.io.program = "splitbox";
  const std::string deck_name = start_up(m);
  set_up_frame(m, deck_name);
  check_frame_for_splitbox_records(m);
  preset_cell_grid_box(m);
  const phase_lengths ph = set_up_particles(m);
  newmark_setup(m);
  set_up_load_table_and_wall_records(m);
  return ph;
}

int splitbox_main(model& m) {
  platform::call_scope scope(m.io, "splitbox_main");
  const phase_lengths ph = splitbox_setup(m);
  // The step count is fixed at loop entry.
  const std::int32_t last_step = m.steps.nstep;
  for (m.steps.ITIMEfem = 1; m.steps.ITIMEfem <= last_step; ++m.steps.ITIMEfem) splitbox_step(m, ph);
  platform::end_run(m.io);
  return 0;
}
