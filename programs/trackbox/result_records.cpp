// The trackbox 100-step block. Values are written in metres and newtons,
// without scaling.
#include "programs/trackbox/result_records.hpp"

#include <cstdint>

#include "platform/io.hpp"
#include "programs/stages/records.hpp"

namespace {

constexpr int force_x_unit = 68;
constexpr int shear_force_unit = 73;

// First end-force component at frame nodes 8, 11 and 27.
constexpr std::int32_t force_x_dofs[3] = {43, 61, 157};
// The last entry of force_x_dofs, and the largest: node 27 gives 6 * 26 + 1 = 157. Change both
// together.
constexpr std::int32_t force_x_needed = 157;

constexpr const char* force_x_records =
    "FORCE_X.DAT records the end forces at nodes 8, 11 and 27 (degrees of freedom 43, 61 and 157)";

}  // namespace

// Passed to set_up_coupled_run, which calls it right after the frame is set up, so a small frame
// ends the run before the particles are built.
void check_frame_for_result_records(model& m) {
  require_frame_dofs(m, m.frame.dof_count, force_x_needed, force_x_records);
}

void write_hundred_step_block(model& m) {
  platform::call_scope scope(m.io, "write_hundred_step_block");
  const vec1<double>& f = m.frame.node_end_force;
  // Tests the vector that is indexed below, ahead of both writes, so neither file gets a row when
  // the frame is refused.
  require_frame_dofs(m, f.size(), force_x_needed, force_x_records);
  const wall_set& w = m.walls;
  // Sums wall A's contact records of this step; 0 without contact.
  const double shear = recorded_force_sum(w.walla_fx, w.n_walla_contact);
  platform::write_fixed(m.io, shear_force_unit, "(I8,TR2,F12.1)", {m.steps.ITIMEfem, shear});

  platform::write_fixed(m.io, force_x_unit, "(I8,TR2,F12.4,TR2,F12.4,TR2,F12.4)",
                        {m.steps.ITIMEfem, f(force_x_dofs[0]), f(force_x_dofs[1]),
                         f(force_x_dofs[2])});
}
