/*
 * Writes the split box's own step records to result files that start_up has opened before. A check
 * of the frame size during set-up refuses a frame that is too small before the bed is built, and
 * the block repeats it on the vectors it indexes. Every row begins with the current ITIMEfem,
 * which ties the files together.
 */
#include "programs/splitbox/split_records.hpp"

#include <cstdint>

#include "platform/io.hpp"
#include "programs/stages/records.hpp"

namespace {

constexpr int dis_x_unit = 66;
constexpr int dis_z_unit = 67;
constexpr int force_x_unit = 68;
constexpr int force_z_unit = 69;
// Units follow the order in which start_up opens its names from 66: shearforce.dat is the eighth,
// so 66 + 7 = 73.
constexpr int shear_force_unit = 73;

// Translations x and z of frame nodes 20, 24 and 44.
constexpr std::int32_t x_dofs[3] = {115, 139, 259};
// Six degrees of freedom per node, z third: node 20 gives 6 * 19 + 3 = 117.
constexpr std::int32_t z_dofs[3] = {117, 141, 261};
// Largest entry of both tables; it has to grow with them.
constexpr std::int32_t dofs_needed = 261;
constexpr const char* node_records =
    "DIS_X.DAT, DIS_Z.DAT, FORCE_X.DAT and FORCE_Z.DAT record nodes 20, 24 and 44"
    " (degrees of freedom 115, 117, 139, 141, 259 and 261)";

void write_node_history(model& m, int unit, const vec1<double>& v, const std::int32_t (&dofs)[3]) {
  platform::write_fixed(m.io, unit, "(I8,TR2,F12.1,TR2,F12.1,TR2,F12.1)",
                        {m.steps.ITIMEfem, v(dofs[0]), v(dofs[1]), v(dofs[2])});
}

}  // namespace

void write_shear_force_record(model& m) {
  const wall_set& w = m.walls;
  const double SA = recorded_force_sum(w.walla_fx, w.n_walla_contact);
  const double SB = recorded_force_sum(w.wallb_fx, w.n_wallb_contact);
  platform::write_fixed(m.io, shear_force_unit, "(I8,TR2,F12.1,TR2,F12.1)", {m.steps.ITIMEfem, SA, SB});
}

void check_frame_for_splitbox_records(model& m) {
  require_frame_dofs(m, m.frame.dof_count, dofs_needed, node_records);
}

void write_splitbox_hundred_step_block(model& m) {
  platform::call_scope scope(m.io, "write_splitbox_hundred_step_block");
  const frame_model& f = m.frame;
  // Both sizes are checked before the first write, so a refused frame leaves no partial block.
  require_frame_dofs(m, f.new_displacement.size(), dofs_needed, node_records);
  require_frame_dofs(m, f.node_end_force.size(), dofs_needed, node_records);
  write_shear_force_record(m);
  write_node_history(m, dis_x_unit, f.new_displacement, x_dofs);
  write_node_history(m, force_x_unit, f.node_end_force, x_dofs);
  write_node_history(m, dis_z_unit, f.new_displacement, z_dofs);
  write_node_history(m, force_z_unit, f.node_end_force, z_dofs);
}
