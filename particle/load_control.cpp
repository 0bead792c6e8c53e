// Load control of the top of the track box: the target load of the step, the
// motion of the top wall and of the platen through the preparatory stages and
// the load cycles, and the loading records. In the split box the
// preparatory ramps move no wall point but the platen, and the load cycles
// add the shear of the upper box's sides.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "particle/load_control.hpp"
#include "particle/particle.hpp"
#include "platform/numeric.hpp"

namespace {

// Spacing of the load table entries (s), the single-precision constant widened.
constexpr double table_spacing = 6e-5f;

// Highest sphere surface of the bed; -1000 when there are no spheres.
double bed_top(const model& m) {
  double top = -1000.0;
  for (std::int32_t i = 1; i <= m.spheres.np; ++i)
    top = std::max(top, m.spheres.sphere_z(i) + 0.5 * m.spheres.sphere_d(i));
  return top;
}

// The velocity of the top wall (wall 11) of the preparatory ramps, a body of
// mass M under the bed's push, the ramp load T and its weight. Returns the
// net force.
double push_top_wall(wall_set& w, double T, double M, double dt) {
  const double F = w.wall_fz(11) - T - 9.8f * M;
  w.wall_vz(11) = w.wall_vz(11) + dt * F / M;
  w.wall_vx(11) = 0.0;
  w.wall_vy(11) = 0.0;
  return F;
}

// One step of the top wall of the track box (height Z4); the platen height
// follows it.
double move_top_wall(wall_set& w, double T, double M, double dt) {
  const double F = push_top_wall(w, T, M, dt);
  w.zpoint(4) = w.zpoint(4) + w.wall_vz(11) * dt;
  w.zpoint(3) = w.zpoint(4);
  return F;
}

}  // namespace

double target_load(const model& m, std::int32_t g, std::int32_t& table_index) {
  const wall_set& w = m.walls;
  const double dt = m.params.dtdem;
  table_index = 0;
  switch (w.load_type) {
    case 1: {
      // Triangle: up from load_min to load_max over half the period and back.
      const std::int32_t l = platform::trunc32(w.load_period / dt);
      const std::int32_t r = g % l;
      const float h = 0.5f * static_cast<float>(l);
      const std::int32_t s = static_cast<float>(r) > h ? l - r : r;
      return w.load_min + s * (w.load_max - w.load_min) / static_cast<double>(h);
    }
    case 2: {
      const double pi = m.params.pi;
      return 0.5 * ((w.load_max + w.load_min) +
                    (w.load_max - w.load_min) * std::sin((pi + pi) * dt * w.load_frequency * g));
    }
    case 3: {
      // The table is sampled every 6e-5 s and replayed in every cycle; below
      // the first spacing the line through entries 1 and 2 is extended.
      const std::int32_t p = platform::trunc32(0.36f / dt);
      const double t = (g % p) * dt;
      std::int32_t k = platform::trunc32(t / table_spacing);
      if (k < 1) k = 1;
      if (k > 6000) k = 6000;
      table_index = k;
      return m.load_table(k) + (t - k * table_spacing) * (m.load_table(k + 1) - m.load_table(k)) / table_spacing;
    }
    default:
      return 0.0;
  }
}

namespace {

// The load control of both boxes. In the split box nothing moves in the
// ramp-up (the top wall only gathers velocity), the ramp-down moves the
// platen Z3 alone, and the shear moves the upper box's sides X7 and X8.
void control_load(model& m) {
  const bool split = m.box == box_kind::split;
  wall_set& w = m.walls;
  const double dt = m.params.dtdem;
  const double M = w.platen_mass;
  const std::int32_t it = m.steps.ITIMEfem;
  const std::int32_t G = m.steps.growth_half_steps;
  const std::int32_t L = m.steps.stable_third_steps;
  const std::int32_t Nc = m.steps.cycle_steps;
  const std::int32_t g = it - 2 * G - 3 * L;

  std::int32_t k = 0;
  const double P = target_load(m, g, k);
  if (m.walls.load_type == 3 && g >= 0) platform::write_fixed(m.io, 228, "(2F15.5, I10)", {g * dt, P, k});

  // Wall 11 is the top wall of the preparatory stages (height Z4), wall 8 the
  // platen (height Z3), walls 9 and 10 its vertical sides; Z2 bounds the side
  // walls from above.
  double F = 0.0;
  if (it >= 2 * G && it < 2 * G + L) {
    const double T = (it - 2 * G) * w.load_min / L;
    if (split) {
      F = push_top_wall(w, T, M, dt);
      w.zpoint(2) = std::max(w.zpoint(5), w.zpoint(2));
    } else {
      if (it == 2 * G + 1) {
        const double top = bed_top(m);
        w.zpoint(2) = top;
        w.zpoint(4) = top;
      }
      F = move_top_wall(w, T, M, dt);
      w.zpoint(2) = std::max(w.zpoint(5), w.zpoint(4));
    }
  } else if (it >= 2 * G + L && it < 2 * G + 2 * L) {
    const double T = (2 * G + 2 * L - it) * w.load_min / L;
    if (split) {
      F = push_top_wall(w, T, M, dt);
      w.zpoint(3) = w.zpoint(3) + w.wall_vz(11) * dt;
    } else {
      F = move_top_wall(w, T, M, dt);
    }
  } else if (it >= 2 * G + 2 * L && it <= 2 * G + 3 * L - 10000) {
    w.zpoint(3) = 2.0 * w.box_lz;
    w.zpoint(4) = 2.0 * w.box_lz;
    F = 0.0;
  } else if (it >= 2 * G + 3 * L - 9999 && it <= 2 * G + 3 * L) {
    if (it == 2 * G + 3 * L) w.zpoint(3) = bed_top(m);
    F = 0.0;
  } else {
    // Load cycles: shear the box (the split box's upper part) along x and
    // move the platen as a body of mass M under the bed's push, the target
    // load and its weight.
    const double shift = w.shear_velocity * dt;
    if (split) {
      for (int k = 7; k <= 8; ++k) w.xpoint(k) = w.xpoint(k) + shift;
    } else {
      for (int k = 1; k <= 6; ++k) w.xpoint(k) = w.xpoint(k) + shift;
    }

    if (P < 0.0 && w.tension_flag == 0) {
      w.tension_flag = 1;
      w.saved_platen_z = w.zpoint(3);
    } else if (P >= 0.0) {
      w.tension_flag = 0;
    }

    // While the load pulls, a stiff spring keeps the platen from rising
    // above the height at which the pull began.
    const bool held = P < 0.0 && w.tension_flag == 1 && w.zpoint(3) > w.saved_platen_z;
    if (held) {
      const double penalty = 1e8f * std::fabs(w.zpoint(3) - w.saved_platen_z);
      F = w.wall_fz(8) - P - penalty + w.wall_fz(9) + w.wall_fz(10) - 9.8f * M;
    } else {
      F = w.wall_fz(8) - P + w.wall_fz(9) + w.wall_fz(10) - 9.8f * M;
    }
    w.wall_vz(8) = w.wall_vz(8) + dt * F / M;
    w.wall_vx(8) = 0.0;
    w.wall_vy(8) = 0.0;
    w.zpoint(3) = w.zpoint(3) + w.wall_vz(8) * dt;
  }

  w.zpoint(4) = std::min(w.zpoint(4), w.zpoint(2));

  if (g >= 0) {
    const double Z3 = w.zpoint(3), Z4 = w.zpoint(4);
    if (g % 100 == 1) {
      platform::write_fixed(m.io, 28, "(I10, 6F15.5)",
                            {g, g * dt, P / 1000, F / 1000, 1000 * (Z4 - Z3),
                             (w.wall_fz(8) + w.wall_fz(9) + w.wall_fz(10)) / 1000, 1000 * Z3});
    }
    const std::int32_t q = g % Nc;
    if (q == Nc / 4) platform::write_fixed(m.io, 38, "(I10, 2F15.5)", {g, g * dt, 1000 * Z3});
    if (q == (3 * Nc) / 4) platform::write_fixed(m.io, 48, "(I10, 2F15.5)", {g, g * dt, 1000 * Z3});
  }
}

}  // namespace

void loading_control(model& m) {
  platform::call_scope scope(m.io, "loading_control");
  require_box(m, box_kind::track, "loading_control");
  control_load(m);
}

void loading_control_splitbox(model& m) {
  platform::call_scope scope(m.io, "loading_control_splitbox");
  require_box(m, box_kind::split, "loading_control_splitbox");
  control_load(m);
}
