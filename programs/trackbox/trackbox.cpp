// The trackbox program: start-up, frame set-up, particle set-up and the
// coupled time loop, one stage per line of trackbox_main.
#include "programs/trackbox/trackbox.hpp"

#include <cstdint>
#include <string>

#include "frame/frame.hpp"
#include "particle/particle.hpp"
#include "programs/trackbox/result_records.hpp"

void trackbox_step(model& m, const phase_lengths& ph) {
  print_step_line(m);
  dem_step(m, ph.NShear, ph.NGrowth, ph.NLoad);
  advance_frame(m);
  const std::int32_t T0 = preparatory_end(ph);
  if (hundred_step_block_due(m, T0)) write_hundred_step_block(m);
  if (window_block_due(m, T0)) write_window_block(m);
}

phase_lengths trackbox_setup(model& m) {
  const std::string deck_name = start_up(m);
  set_up_frame(m, deck_name);
  check_frame_for_result_records(m);
  preset_cell_grid_box(m);
  const phase_lengths ph = set_up_particles(m);
  newmark_setup(m);
  set_up_load_table_and_wall_records(m);
  return ph;
}

int trackbox_main(model& m) {
  platform::call_scope scope(m.io, "trackbox_main");
  const phase_lengths ph = trackbox_setup(m);
  // The step count is fixed at loop entry.
  const std::int32_t last_step = m.steps.nstep;
  for (m.steps.ITIMEfem = 1; m.steps.ITIMEfem <= last_step; ++m.steps.ITIMEfem) trackbox_step(m, ph);
  platform::end_run(m.io);
  return 0;
}
