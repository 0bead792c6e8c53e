/*
 * Takes over a saved bed and derives from it the mean sphere mass and the step range of the run.
 */
#include "programs/stages/restart_branch.hpp"

#include <algorithm>
#include <cstdint>

#include "particle/particle.hpp"

void restart_branch(model& m) {
  platform::call_scope scope(m.io, "restart_branch");
  read_restart_state(m);

  // Mean sphere mass, every sphere taken at the density rho.
  const run_parameters& p = m.params;
  const sphere_state& s = m.spheres;
  double sum = 0.0;
  for (std::int32_t i = 1; i <= s.np; ++i) {
    const double r = 0.5 * s.sphere_d(i);
    sum += 4 * p.rho / 3 * p.pi * (r * r * r);
  }
  // Without spheres the mean is 0 instead of 0 / 0.
  m.massmean = s.np > 0 ? sum / s.np : 0.0;
  platform::write_free(m.io, platform::console, {"massmean:", m.massmean});

  step_control& st = m.steps;
  const std::int32_t T0 =
      platform::sum32(platform::product32(3, st.stable_third_steps), platform::product32(2, st.growth_half_steps));
  // With T0 = 3000, 10 cycles of 3600 steps and a file step of 2500, istep becomes 3000 and nstep
  // 39000. set_up_particles clears istep later, so nstep must be formed here.
  st.istep = std::max(st.istep, T0);
  st.nstep = platform::sum32(platform::product32(st.cycle_steps, st.ncyc), st.istep);
}
