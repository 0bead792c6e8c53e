// Stages of the coupled programs that work on the frame: its set-up from the
// deck and its share of every step.
#include <string>

#include "frame/frame.hpp"
#include "programs/stages/stages.hpp"

namespace {

constexpr int frame_deck_unit = 10;

}  // namespace

void set_up_frame(model& m, const std::string& deck_name) {
  platform::open_unit(m.io, frame_deck_unit, deck_name, platform::file_status::old_file);
  // The output name "1.OUT" is fixed and no file is opened under it.
  platform::write_free(m.io, platform::console, {"Output File Name"});
  read_frame_deck(m);
  frame_setup(m);
}

phase_lengths set_up_coupled_run(model& m, void (&check_frame)(model&)) {
  const std::string deck_name = start_up(m);
  set_up_frame(m, deck_name);
  check_frame(m);
  preset_cell_grid_box(m);
  const phase_lengths ph = set_up_particles(m);
  newmark_setup(m);
  set_up_load_table_and_wall_records(m);
  return ph;
}

void advance_frame(model& m) {
  // The frame sees only the contact loads of the step just finished.
  m.frame.load_vector.fill(0.0);
  frame_step(m);
  element_end_forces(m);
}
