// The splitbox program: the shared start-up, frame set-up, particle set-up and
// coupled time loop, in the split box and with its own 100-step records.
#include "programs/splitbox/splitbox.hpp"

#include "programs/splitbox/split_records.hpp"
#include "programs/stages/records.hpp"

void splitbox_step(model& m, const phase_lengths& ph) {
  particle_pass(m, ph);
  advance_frame(m);
  write_due_records(m, preparatory_end(ph), write_splitbox_hundred_step_block);
}

phase_lengths splitbox_setup(model& m) {
  m.box = box_kind::split;
  m.io.program = "splitbox";
  return set_up_coupled_run(m, check_frame_for_splitbox_records);
}

int splitbox_main(model& m) {
  platform::call_scope scope(m.io, "splitbox_main");
  const phase_lengths ph = splitbox_setup(m);
  run_time_loop(m, 1, ph, splitbox_step);
  return 0;
}
