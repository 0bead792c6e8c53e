// One particle time step: phase banner, friction and gravity of the step,
// neighbour lists when due, contact forces, clump motion, load control and
// the periodic sphere dump.
#include "particle/particle_step.hpp"

#include <cstdint>

#include "particle/particle.hpp"

// The tests run in order, so the first match wins: with NGrowth = 0 step 1 gives "\tSTABLE:", and
// with NShear = 0 the stable banner hides the loading one. With NGrowth = 100 and NShear = 50 the
// banners fall on steps 1, 101 and 151.
const char* phase_banner(std::int32_t it, std::int32_t NShear, std::int32_t NGrowth) {
  if (it == 1 && NGrowth > 0) return "\tGROWING:";
  if (it == NGrowth + 1) return "\tSTABLE:";
  if (it == NGrowth + NShear + 1) return "\tLOADING:";
  return nullptr;
}

double friction_for_step(const run_parameters& p, std::int32_t ncyc, std::int32_t it, std::int32_t NShear,
                         std::int32_t NGrowth, std::int32_t NLoad) {
  if (it <= NGrowth + NShear) return p.amu_settle;
  const std::int32_t span = NLoad * ncyc;
  // A span of zero also returns here, because the step is already past NGrowth + NShear, so the
  // division below never meets a zero divisor.
  if (it >= NGrowth + NShear + span) return p.amu_load_start;
  // Inside the load cycles the whole-number quotient is 0, so the friction
  // stays at its loading start value.
  const std::int32_t q = (it - NGrowth - NShear) / span;
  return p.amu_load_start + (p.amu_load_end - p.amu_load_start) * (q * q * q);
}

// Counts from the start step, so the first step after istep is due whatever the interval. With
// istep = 0 and isearch = 100 the lists are due at steps 1, 101 and 201; isearch must not be 0.
bool lists_due(std::int32_t it, std::int32_t istep, std::int32_t isearch) {
  return (it - istep - 1) % isearch == 0;
}

// The two ranges abut: with G = 0 and L = 20000 they are 40000 to 50000 and 50001 to 60000. Below
// L = 10000 the first is empty and the second alone decides.
bool in_gravity_window(std::int32_t it, std::int32_t G, std::int32_t L) {
  return (it >= 2 * G + 2 * L && it <= 2 * G + 3 * L - 10000) ||
         (it >= 2 * G + 3 * L - 9999 && it <= 2 * G + 3 * L);
}

namespace {

// The interval divides the absolute step number, not the steps since the threshold. With G = 1000
// and L = 10000 the threshold is 32000: an interval of 200 dumps there at once, one of 30000 first
// at step 60000.
bool dump_every(std::int32_t it, std::int32_t G, std::int32_t L, std::int32_t interval) {
  return it >= 3 * L + 2 * G && it % interval == 0;
}

}  // namespace

bool dump_due(std::int32_t it, std::int32_t G, std::int32_t L) { return dump_every(it, G, L, 200); }

// The split-box runs are dumped far more sparsely.
bool dump_due_splitbox(std::int32_t it, std::int32_t G, std::int32_t L) { return dump_every(it, G, L, 30000); }

namespace {

// The step of both boxes, with the wall, beam, load-control and snapshot
// routines of the model's box.
void particle_step(model& m, std::int32_t NShear, std::int32_t NGrowth, std::int32_t NLoad) {
  const bool split = m.box == box_kind::split;
  const std::int32_t it = m.steps.ITIMEfem;
  const std::int32_t G = m.steps.growth_half_steps;
  const std::int32_t L = m.steps.stable_third_steps;

  if (const char* banner = phase_banner(it, NShear, NGrowth)) {
    platform::write_free(m.io, 18, {banner});
    platform::write_free(m.io, platform::console, {banner});
  }

  // Set before the contact forces below, so that they see the friction of this step.
  m.params.amu = friction_for_step(m.params, m.steps.ncyc, it, NShear, NGrowth, NLoad);

  if (it > G) m.params.gravity_z = 9.8f;

  // Between rebuilds the force routines reuse the lists of the last one.
  if (lists_due(it, m.steps.istep, m.params.isearch)) {
    bin_spheres_in_cells(m);
    sphere_sphere_list(m);
    if (split)
      sphere_wall_list_splitbox(m);
    else
      sphere_wall_list(m);
    sphere_beam_list(m);
  }

  sphere_sphere_forces(m);
  if (split) {
    sphere_wall_forces_splitbox(m);
    sphere_beam_forces_splitbox(m);
  } else {
    sphere_wall_forces(m);
    sphere_beam_forces(m);
  }

  if (in_gravity_window(it, G, L)) m.params.gravity_z = 9.8f;

  // Motion follows all three force routines, so every contact is evaluated at the positions from
  // before this step's move.
  integrate_clumps(m);

  // Starts at step NGrowth itself, one step before the stable banner.
  if (it >= NGrowth) {
    if (split)
      loading_control_splitbox(m);
    else
      loading_control(m);
  }

  if (split ? dump_due_splitbox(it, G, L) : dump_due(it, G, L)) {
    if (split)
      write_sphere_snapshot_splitbox(m, 15);
    else
      write_sphere_snapshot(m, 15);
    write_wall_snapshot(m, 35);
    platform::write_free(m.io, platform::console, {m.steps.nstep, it});
    platform::write_fixed(m.io, 72, "(I8, 1X, I8)", {m.steps.nstep, it});
    // Positions relative to wall point 1, which moves with the shear.
    sphere_state& s = m.spheres;
    const double x1 = m.walls.xpoint(1), y1 = m.walls.ypoint(1), z1 = m.walls.zpoint(1);
    // This step refreshes the local coordinates only when a dump is due; between dumps they keep
    // their older values.
    for (std::int32_t i = 1; i <= s.np; ++i) {
      s.sphere_local_x(i) = s.sphere_x(i) - x1;
      s.sphere_local_y(i) = s.sphere_y(i) - y1;
      s.sphere_local_z(i) = s.sphere_z(i) - z1;
      platform::write_fixed(m.io, 72, "(I8, 1X, F12.6, 1X, F12.6, 1X, F12.6)",
                            {i, s.sphere_local_x(i), s.sphere_local_y(i), s.sphere_local_z(i)});
    }
  }
}

}  // namespace

void dem_step(model& m, std::int32_t NShear, std::int32_t NGrowth, std::int32_t NLoad) {
  platform::call_scope scope(m.io, "dem_step");
  // Checked before the step changes anything in the model.
  require_box(m, box_kind::track, "dem_step");
  particle_step(m, NShear, NGrowth, NLoad);
}

void dem_step_splitbox(model& m, std::int32_t NShear, std::int32_t NGrowth, std::int32_t NLoad) {
  platform::call_scope scope(m.io, "dem_step_splitbox");
  require_box(m, box_kind::split, "dem_step_splitbox");
  particle_step(m, NShear, NGrowth, NLoad);
}
