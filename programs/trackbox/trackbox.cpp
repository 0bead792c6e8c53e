// The trackbox program: the coupled set-up and time loop of the shared
// stages, with the track box's particle step and result records.
#include "programs/trackbox/trackbox.hpp"

#include "programs/stages/records.hpp"
#include "programs/trackbox/result_records.hpp"

void trackbox_step(model& m, const phase_lengths& ph) {
  particle_pass(m, ph);
  advance_frame(m);
  write_due_records(m, preparatory_end(ph), write_hundred_step_block);
}

phase_lengths trackbox_setup(model& m) { return set_up_coupled_run(m, check_frame_for_result_records); }

int trackbox_main(model& m) {
  platform::call_scope scope(m.io, "trackbox_main");
  const phase_lengths ph = trackbox_setup(m);
  run_time_loop(m, 1, ph, trackbox_step);
  return 0;
}
