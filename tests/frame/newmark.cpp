// Newmark average-acceleration stepping of the frame, its schedule within the
// particle steps, and the coupling with the sphere-beam load records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dense_reference.hpp"
#include "frame/frame.hpp"
#include "frame_deck_builder.hpp"
#include "support/test_support.hpp"

namespace {

using frame_decks::deck;
using dense_reference::dense;
using dense_reference::dense_solve;

constexpr double dtdem = 0.005;  // frame step 0.1 s

// One element along x of 1 m, clamped at node 1 and held at node 2 in all
// but the axial direction (dof 7): a single-degree-of-freedom bar. The soft
// modulus gives an axial period of about 3 s, well resolved by the 0.1 s
// frame step, with a damping ratio of about 0.27 from 0.272 K + 0.005 M.
constexpr double bar_E = 1.0e4, bar_G = 4.0e3, bar_A = 0.01;
deck axial_bar() {
  frame_decks::beam_geometry g{{0, 0, 0}, {1, 0, 0}, 1.0, {0, 1, 0}};
  deck d = frame_decks::straight_beam(g, 1, bar_A, 1e-5, 1e-5, 2e-5, bar_E, bar_G);
  d.clamp(1);
  for (int k = 2; k <= 6; ++k) d.supports.push_back({6 + k, 0.0});
  return d;
}

void set_up(model& m, const std::string& dir, const deck& d, std::int32_t records = 8) {
  frame_decks::read_deck(m, dir, d);
  frame_setup(m);
  m.params.dtdem = dtdem;
  m.loads.load_elem.create(records);
  m.loads.load_nodal.create(3, 2, records);
  m.loads.n_load_rec = 0;
  newmark_setup(m);
}

// One particle step of the main program: clear the load vector, give the
// records, frame step, end forces.
void particle_step(model& m, std::int32_t step) {
  m.steps.ITIMEfem = step;
  m.frame.load_vector.fill(0.0);
  frame_step(m);
  element_end_forces(m);
}

dense band_to_dense(const arr2<double>& A, int n, int bw) {
  dense S(n, std::vector<double>(n, 0.0));
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n && j < i + bw; ++j) S[i - 1][j - 1] = S[j - 1][i - 1] = A(i, j - i + 1);
  return S;
}

std::vector<double> times(const dense& S, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = 0; j < x.size(); ++j) y[i] += S[i][j] * x[j];
  return y;
}

int banner_count(const std::string& text) {
  int n = 0;
  for (auto at = text.find("*** FORWARD ELIMINATION ***"); at != std::string::npos;
       at = text.find("*** FORWARD ELIMINATION ***", at + 1))
    ++n;
  return n;
}

}  // namespace

TEST(NewmarkSetup, ConstantsEffectiveMatrixAndInitialAccelerations) {
  testing_support::captured_model cm;
  model& m = cm.m;
  deck d = frame_decks::straight_beam({{0, 0, 0}, {0, 1, 0}, 2.5, {0, 0, 1}}, 3, 0.007, 2e-5, 4e-5, 3e-5,
                                      2.1e11, 8.1e10);
  d.clamp(1);
  d.loads = {{20, 1000.0}, {22, -300.0}};
  d.constraints.push_back({1.0, 19, -1.0, 13, 0.0});
  frame_decks::read_deck(m, "newmark_setup", d);
  frame_setup(m);
  m.params.dtdem = 2.0e-6;
  const arr2<double> k_before = m.frame.k_band;
  const std::string before = cm.console_text();
  newmark_setup(m);
  const frame_model& f = m.frame;

  EXPECT_EQ(f.frame_dt, 20.0 * 2.0e-6);
  EXPECT_EQ(f.newmark_b, 0.25 * f.frame_dt);
  EXPECT_EQ(f.newmark_b2, f.frame_dt * f.newmark_b);
  // The constraint penalty entered the stiffness before the effective matrix.
  const double p = f.penalty_number;
  EXPECT_EQ(f.k_band(19, 1), k_before(19, 1) + 1.0 * (p * 1.0));
  EXPECT_EQ(f.k_band(13, 7), k_before(13, 7) + (p * 1.0) * -1.0);
  for (int i = 1; i <= f.dof_count; ++i) {
    for (int j = 1; j <= f.band_width; ++j) {
      const double keff = ((f.c_band(i, j) * 0.5) / f.newmark_b + f.m_band(i, j) / f.newmark_b2) + f.k_band(i, j);
      EXPECT_EQ(f.keff_saved(i, j), keff);
      EXPECT_EQ(f.keff_work(i, j), keff);
    }
  }
  // At rest: U = V = 0 and M a0 = F.
  vec1<double> Ma;
  Ma.create(f.dof_count);
  band_product(f.m_band, f.frame_acceleration, f.dof_count, f.band_width, Ma);
  double scale = 0.0;
  for (int i = 1; i <= f.dof_count; ++i) scale = std::max(scale, std::abs(f.load_vector(i)));
  for (int i = 1; i <= f.dof_count; ++i) {
    EXPECT_EQ(f.frame_displacement(i), 0.0);
    EXPECT_EQ(f.frame_velocity(i), 0.0);
    EXPECT_EQ(f.accel_rhs(i), f.frame_acceleration(i));
    EXPECT_NEAR(Ma(i), f.load_vector(i), 1e-9 * scale);
  }
  EXPECT_EQ(banner_count(cm.console_text().substr(before.size())), 1);
}

// A step load on the bar from rest: the frame follows the Newmark
// average-acceleration recurrence, both the full 12-dof system (dense
// algebra here) and, to penalty accuracy, the single-degree-of-freedom one.
TEST(FrameStep, StepLoadFollowsNewmarkAverageAcceleration) {
  testing_support::captured_model cm;
  model& m = cm.m;
  set_up(m, "newmark_step", axial_bar());
  const frame_model& f = m.frame;
  const int n = f.dof_count;
  const double dt = 20.0 * dtdem;
  const double P = 2.0;

  // Independent references.
  const dense K = band_to_dense(f.k_band, n, f.band_width);
  const dense M = band_to_dense(f.m_band, n, f.band_width);
  const dense C = band_to_dense(f.c_band, n, f.band_width);
  dense Keff = K;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Keff[i][j] += 2.0 / dt * C[i][j] + 4.0 / (dt * dt) * M[i][j];
  std::vector<double> u(n, 0.0), v(n, 0.0), a(n, 0.0);
  const double k1 = bar_E * bar_A / 1.0;
  const double m1 = 7860.0 * bar_A * 1.0 / 3.0;  // consistent axial mass of the free end
  const double c1 = 0.272f * k1 + 0.005f * m1;
  double us = 0.0, vs = 0.0, as = 0.0;

  m.loads.n_load_rec = 1;
  m.loads.load_elem(1) = 1;
  double peak = 0.0;
  int frame_steps = 0;
  for (int step = 1; step <= 1200; ++step) {
    // The records are rebuilt in every particle step.
    for (int c = 1; c <= 3; ++c) m.loads.load_nodal(c, 1, 1) = m.loads.load_nodal(c, 2, 1) = 0.0;
    m.loads.load_nodal(1, 2, 1) = P;
    m.loads.load_nodal(3, 2, 1) = 55.0;  // vertical: never reaches the frame
    particle_step(m, step);
    if (step % 20 != 0) continue;
    ++frame_steps;
    EXPECT_EQ(m.loads.load_nodal(3, 2, 1), 0.0);

    std::vector<double> F(n, 0.0);
    F[6] = P;
    std::vector<double> rhs(n), t1(n), t2(n);
    for (int i = 0; i < n; ++i) {
      t1[i] = 4.0 / (dt * dt) * u[i] + 4.0 / dt * v[i] + a[i];
      t2[i] = 2.0 / dt * u[i] + v[i];
    }
    const std::vector<double> mt = times(M, t1), ct = times(C, t2);
    for (int i = 0; i < n; ++i) rhs[i] = F[i] + mt[i] + ct[i];
    const std::vector<double> un = dense_solve(Keff, rhs);
    for (int i = 0; i < n; ++i) {
      const double an = 4.0 / (dt * dt) * (un[i] - u[i]) - 4.0 / dt * v[i] - a[i];
      v[i] += dt / 2.0 * (a[i] + an);
      a[i] = an;
      u[i] = un[i];
    }
    const double uns = (P + m1 * (4.0 / (dt * dt) * us + 4.0 / dt * vs + as) + c1 * (2.0 / dt * us + vs)) /
                       (k1 + 2.0 / dt * c1 + 4.0 / (dt * dt) * m1);
    const double ans = 4.0 / (dt * dt) * (uns - us) - 4.0 / dt * vs - as;
    vs += dt / 2.0 * (as + ans);
    as = ans;
    us = uns;

    const double ustatic = P / k1;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(f.frame_displacement(i + 1), u[i], 1e-9 * ustatic) << "step " << step << " dof " << i + 1;
      EXPECT_NEAR(f.frame_velocity(i + 1), v[i], 1e-8 * ustatic) << "step " << step << " dof " << i + 1;
      EXPECT_NEAR(f.frame_acceleration(i + 1), a[i], 1e-7 * ustatic) << "step " << step << " dof " << i + 1;
    }
    // The clamped end is a penalty spring only some hundred times stiffer
    // than the effective stiffness 4 M / dt^2 of this well-resolved motion;
    // its undamped high mode also makes the accelerations chatter, so only
    // the displacement is held to the single-degree-of-freedom recurrence.
    EXPECT_NEAR(f.frame_displacement(7), us, 1e-2 * ustatic) << "step " << step;
    EXPECT_EQ(f.new_displacement(7), f.frame_displacement(7));
    EXPECT_EQ(m.frame.node_x(2), m.frame.node_x0(2) + f.new_displacement(7));
    EXPECT_EQ(m.frame.node_y(2), m.frame.node_y0(2) + f.new_displacement(8));
    peak = std::max(peak, f.frame_displacement(7));
  }
  EXPECT_EQ(frame_steps, 60);
  // Underdamped approach to the static extension P / k with an overshoot.
  EXPECT_GT(peak, 1.2 * P / k1);
  EXPECT_NEAR(f.frame_displacement(7), P / k1, 0.1 * P / k1);
  // The axial end force k (u2 - u1) carries the load once the bar has settled.
  EXPECT_NEAR(f.node_end_force(7), k1 * f.new_displacement(7) - k1 * f.new_displacement(1), 1e-12 * P);
  EXPECT_NEAR(f.node_end_force(7), P, 0.1 * P);
  EXPECT_NEAR(f.node_end_force(1), -f.node_end_force(7), 1e-12 * P);
}

TEST(FrameStep, RunsAtMultiplesOfTwentyFromTheEndOfThePreparatoryStages) {
  struct schedule_case {
    std::int32_t stable_third, growth_half;
    int t0, first;
  };
  for (const schedule_case& c : {schedule_case{332, 2, 1000, 1000}, schedule_case{333, 1, 1001, 1020},
                                  schedule_case{0, 0, 0, 20}}) {
    testing_support::captured_model cm;
    model& m = cm.m;
    deck d = axial_bar();
    d.loads = {{7, 1.0}};  // a0 != 0: every frame step moves the bar
    set_up(m, "newmark_schedule", d);
    m.steps.stable_third_steps = c.stable_third;
    m.steps.growth_half_steps = c.growth_half;
    std::vector<int> frame_steps;
    for (int step = 1; step <= 1100; ++step) {
      const std::size_t before = cm.console_text().size();
      const double x_before = m.frame.node_x(2);
      particle_step(m, step);
      const bool solved = cm.console_text().size() != before;
      if (solved) frame_steps.push_back(step);
      if (!solved) {
        EXPECT_EQ(m.frame.node_x(2), x_before) << "step " << step;
      }
    }
    SCOPED_TRACE(c.t0);
    ASSERT_FALSE(frame_steps.empty());
    EXPECT_EQ(frame_steps.front(), c.first);
    EXPECT_EQ(static_cast<int>(frame_steps.size()), (1100 - c.first) / 20 + 1);
    for (int s : frame_steps) EXPECT_EQ(s % 20, 0);
  }
}

// With no load records the frame still moves when it is not at rest; with
// only vertical contact forces a frame at rest stays at rest.
TEST(FrameStep, MotionWithoutRecordsAndRestUnderVerticalForces) {
  {
    testing_support::captured_model cm;
    model& m = cm.m;
    deck d = axial_bar();
    d.loads = {{7, 1.0}};
    set_up(m, "newmark_moving", d);
    ASSERT_GT(m.frame.frame_acceleration(7), 0.0);
    particle_step(m, 20);
    EXPECT_GT(m.frame.frame_displacement(7), 0.0);
    EXPECT_EQ(m.frame.node_x(2), 1.0 + m.frame.frame_displacement(7));
    for (int i = 1; i <= m.frame.dof_count; ++i) EXPECT_EQ(m.frame.load_copy(i), 0.0);
  }
  {
    testing_support::captured_model cm;
    model& m = cm.m;
    set_up(m, "newmark_vertical", axial_bar());
    m.loads.n_load_rec = 2;
    m.loads.load_elem(1) = 1;
    m.loads.load_elem(2) = 1;
    m.loads.load_nodal.fill(0.0);
    m.loads.load_nodal(3, 1, 1) = -40.0;
    m.loads.load_nodal(3, 2, 2) = -60.0;
    for (int step = 1; step <= 100; ++step) particle_step(m, step);
    for (int i = 1; i <= m.frame.dof_count; ++i) {
      EXPECT_EQ(m.frame.frame_displacement(i), 0.0);
      EXPECT_EQ(m.frame.frame_velocity(i), 0.0);
      EXPECT_EQ(m.frame.node_end_force(i), 0.0);
    }
    EXPECT_EQ(m.frame.node_z(2), 0.0);
  }
}

// Records of several contacts on one element add up at both end nodes.
TEST(FrameStep, RecordsOnOneElementAddUp) {
  testing_support::captured_model cm;
  model& m = cm.m;
  set_up(m, "newmark_records", axial_bar());
  m.loads.n_load_rec = 3;
  m.loads.load_nodal.fill(0.0);
  for (int r = 1; r <= 3; ++r) m.loads.load_elem(r) = 1;
  m.loads.load_nodal(1, 1, 1) = 0.5;
  m.loads.load_nodal(2, 2, 1) = 0.25;
  m.loads.load_nodal(1, 1, 2) = 1.5;
  m.loads.load_nodal(1, 2, 3) = -3.0;
  m.loads.load_nodal(2, 2, 3) = 0.125;
  m.steps.ITIMEfem = 40;
  m.frame.load_vector.fill(0.0);
  m.frame.load_vector(5) = 9.0;  // the main program's cleared vector plus anything already there
  frame_step(m);
  const vec1<double>& F = m.frame.load_copy;
  EXPECT_EQ(F(1), 2.0);
  EXPECT_EQ(F(7), -3.0);
  EXPECT_EQ(F(8), 0.375);
  EXPECT_EQ(F(5), 9.0);
  for (int i : {2, 3, 4, 6, 9, 10, 11, 12}) EXPECT_EQ(F(i), 0.0);
}

// Before the first frame step the end forces are only the fixed-end forces of
// the distributed loads.
TEST(EndForces, BeforeTheFirstFrameStepOnlyFixedEndTerms) {
  testing_support::captured_model cm;
  model& m = cm.m;
  const double wy = 120.0, wz = -40.0, Le = 0.8;
  deck d = frame_decks::straight_beam({{0, 0, 0}, {1, 0, 0}, 2 * Le, {0, 1, 0}}, 2, 0.01, 3e-5, 5e-5, 2e-5,
                                      2.1e11, 8.1e10, wy, wz);
  d.clamp(1);
  set_up(m, "end_forces_fixed", d);
  element_end_forces(m);
  const vec1<double>& f = m.frame.node_end_force;
  // Node 1: element 1, end 1; nodes 2 and 3: element 2.
  const double expect_end1[6] = {0.0, -wy * Le / 2, -wz * Le / 2, 0.0, wz * Le * Le / 12, -wy * Le * Le / 12};
  for (int node = 1; node <= 2; ++node)
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(f(6 * (node - 1) + k), expect_end1[k - 1], 1e-12) << node << "," << k;
  const double expect_end2[6] = {0.0, -wy * Le / 2, -wz * Le / 2, 0.0, -wz * Le * Le / 12, wy * Le * Le / 12};
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(f(12 + k), expect_end2[k - 1], 1e-12) << k;
}

TEST(NodePositions, UpdateAddsTranslationsToReferencePositions) {
  testing_support::captured_model cm;
  model& m = cm.m;
  frame_decks::read_deck(m, "update_positions", axial_bar());
  set_node_positions(m);
  vec1<double> D;
  D.create(12);
  for (int i = 1; i <= 12; ++i) D(i) = 0.001 * i;
  update_node_positions(m, 2, D);
  EXPECT_EQ(m.frame.node_x(2), 1.0 + D(7));
  EXPECT_EQ(m.frame.node_y(2), 0.0 + D(8));
  EXPECT_EQ(m.frame.node_z(2), 0.0 + D(9));
  EXPECT_EQ(m.frame.node_x(1), D(1));
  EXPECT_EQ(m.frame.node_x0(2), 1.0);  // the reference stays
}

TEST(NewmarkLoads, InertiaAndDampingTermsOfTheEffectiveLoad) {
  const int n = 3, bw = 2;
  arr2<double> M;
  M.create(n, bw, 0.0);
  M(1, 1) = 2.0;
  M(1, 2) = 0.5;
  M(2, 1) = 3.0;
  M(2, 2) = -0.25;
  M(3, 1) = 1.0;
  vec1<double> U, V, A, out;
  for (auto* v : {&U, &V, &A, &out}) v->create(n);
  for (int i = 1; i <= n; ++i) {
    U(i) = 0.01 * i;
    V(i) = -0.2 * i;
    A(i) = 3.0 - i;
  }
  const double dt = 0.125, b = 0.25 * dt;
  newmark_inertia_load(0.25, 0.5, n, U, V, A, M, out, dt, bw);
  std::vector<double> t(n);
  for (int i = 0; i < n; ++i) t[i] = U(i + 1) / (dt * b) + V(i + 1) / b + A(i + 1);
  const dense S = band_to_dense(M, n, bw);
  std::vector<double> y = times(S, t);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out(i + 1), y[i], 1e-12 * std::abs(y[i]));
  newmark_damping_load(0.25, 0.5, n, U, V, A, M, out, dt, bw);
  for (int i = 0; i < n; ++i) t[i] = U(i + 1) * 0.5 / b + V(i + 1);
  y = times(S, t);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out(i + 1), y[i], 1e-12 * std::abs(y[i]));
}
