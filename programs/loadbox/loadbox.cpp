// The loadbox program: the split-box bed under the load cycles without a
// frame. The time loop starts at the last preparatory step, so the bed goes
// from its set-up straight under the platen.
#include "programs/loadbox/loadbox.hpp"

#include <cstdint>

#include "frame/frame.hpp"
#include "particle/particle.hpp"
#include "programs/splitbox/split_records.hpp"
#include "programs/stages/records.hpp"

void alloc_empty_frame_model(model& m) {
  // No deck gives counts: every frame array sized by them is empty.
  alloc_frame_model(m, 0);
  // No sphere can meet a beam.
  m.beams.n_beam_elem = 0;
  m.beams.n_beam_draw = 0;
}

void loadbox_step(model& m, const phase_lengths& ph) {
  // No frame to clear, step or take end forces from.
  particle_pass(m, ph);
  write_due_records(m, preparatory_end(ph), write_shear_force_record);
}

phase_lengths loadbox_setup(model& m) {
  m.box = box_kind::split;
  m.io.program = "loadbox";
  // The frame deck's name is set but no deck is opened or read.
  start_up(m);
  alloc_empty_frame_model(m);
  preset_cell_grid_box(m);
  const phase_lengths ph = set_up_particles(m);
  set_up_load_table_and_wall_records(m);
  return ph;
}

int loadbox_main(model& m) {
  platform::call_scope scope(m.io, "loadbox_main");
  const phase_lengths ph = loadbox_setup(m);
  // The loop starts at the last preparatory step.
  run_time_loop(m, preparatory_end(ph), ph, loadbox_step);
  return 0;
}
