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
  print_step_line(m);
  dem_step_splitbox(m, ph.NShear, ph.NGrowth, ph.NLoad);
  const std::int32_t T0 = preparatory_end(ph);
  if (hundred_step_block_due(m, T0)) write_shear_force_record(m);
  if (window_block_due(m, T0)) write_window_block(m);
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
  // The step count is fixed at loop entry; the loop starts at the last
  // preparatory step and makes no pass when the run ends before it.
  const std::int32_t last_step = m.steps.nstep;
  for (m.steps.ITIMEfem = preparatory_end(ph); m.steps.ITIMEfem <= last_step; ++m.steps.ITIMEfem)
    loadbox_step(m, ph);
  platform::end_run(m.io);
  return 0;
}
