// The loadbox program: the split-box bed under the load cycles without a
// frame. The time loop starts at the last preparatory step, so the bed goes
// from its set-up straight under the platen.
#include "programs/loadbox/loadbox.hpp"

#include <cstdint>

#include "particle/particle.hpp"
#include "programs/splitbox/split_records.hpp"
#include "programs/trackbox/result_records.hpp"

void alloc_empty_frame_model(model& m) {
  frame_model& f = m.frame;
  m.load_table.create(6001);
  f.material_props.create(10, 5);
  for (auto* a : {&f.elem_k_local, &f.elem_k_global, &f.elem_m_local, &f.elem_m_global, &f.elem_transform})
    a->create(12, 12);
  for (auto* v : {&f.elem_vec_a, &f.elem_vec_b, &f.elem_end_force}) v->create(12);
  beam_contact& b = m.beams;
  for (auto* a : {&b.beam_rot_a, &b.beam_rot_b, &b.beam_rot_c, &b.beam_rot_d}) a->create(3, 3);
  for (auto* v : {&b.beam_vec_a, &b.probe_local, &b.beam_p1_local, &b.beam_p2_local, &b.beam_vec_e,
                  &b.beam_contact_point, &b.beam_vec_f, &b.beam_vec_g})
    v->create(3);
  // No sphere can meet a beam.
  b.n_beam_elem = 0;
  b.n_beam_draw = 0;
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
