// Static checks of the assembled frame against beam theory: the band
// matrices with penalty supports, solved by the banded solver, must give the
// textbook deflections of cantilevers and clamped beams.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/frame.hpp"
#include "frame_deck_builder.hpp"
#include "support/test_support.hpp"

namespace {

using frame_decks::beam_geometry;
using frame_decks::deck;

constexpr double E = 2.1e11, G = 8.1e10;
constexpr double A = 0.01, Iy = 3.0e-5, Iz = 5.0e-5, J = 2.0e-5;

// K u = F with the set-up's stiffness and load vector (supports imposed).
vec1<double> solve_static(model& m) {
  arr2<double> K = m.frame.k_band;
  vec1<double> u = m.frame.load_vector;
  banded_solve(m.io, K, u, m.frame.dof_count, m.frame.band_width);
  return u;
}

// The set-up stages before the supports, in the order of the main program.
void assemble_with_element_loads(model& m) {
  compute_band_width(m);
  assemble_frame(m);
  form_damping(m);
  compute_penalty_number(m);
  add_element_loads(m);
}

struct orientation {
  const char* name;
  double dir[3];
  double ref[3];
  int axial;  // global component along the element
  int iz;     // global component of local y (bending governed by Iz)
  int iy;     // global component of local z (bending governed by Iy)
};

const orientation orientations[] = {
    {"along x", {1, 0, 0}, {0, 1, 0}, 1, 2, 3},
    {"along y", {0, 1, 0}, {0, 0, 1}, 2, 3, 1},
    {"along z", {0, 0, 1}, {1, 0, 0}, 3, 1, 2},
};

}  // namespace

// Tip loads on a clamped cantilever of four elements: P L^3 / (3 E I) in each
// bending plane with the right second moment, P L / (E A) axially and
// T L / (G J) in torsion. Cubic elements make these exact up to the penalty.
TEST(CantileverStatics, TipLoadsGiveBeamTheoryDeflections) {
  const double S = 2.0;
  const double P = 1000.0, T = 250.0;
  for (const orientation& o : orientations) {
    testing_support::captured_model cm;
    model& m = cm.m;
    beam_geometry g{{0.1, 0.2, 0.3}, {o.dir[0], o.dir[1], o.dir[2]}, S,
                    {0.1 + o.ref[0], 0.2 + o.ref[1], 0.3 + o.ref[2]}};
    deck d = frame_decks::straight_beam(g, 4, A, Iy, Iz, J, E, G);
    d.clamp(1);
    const int tip = 6 * 4;  // node 5
    d.loads.push_back({tip + o.axial, P});
    d.loads.push_back({tip + o.iz, P});
    d.loads.push_back({tip + o.iy, -P});
    d.loads.push_back({tip + 3 + o.axial, T});
    frame_decks::read_deck(m, std::string("cantilever_") + o.name[6], d);
    frame_setup(m);
    const vec1<double> u = solve_static(m);

    SCOPED_TRACE(o.name);
    // The penalty supports are springs of stiffness p in series with the
    // beam: relative errors of order (beam stiffness) / p.
    const double tol = 1e-4;
    const double p = m.frame.penalty_number;
    EXPECT_NEAR(u(tip + o.axial) / (P * S / (E * A) + P / p), 1.0, 1e-12);
    EXPECT_NEAR(u(tip + 3 + o.axial) / (T * S / (G * J) + T / p), 1.0, 1e-12);
    EXPECT_NEAR(u(tip + o.axial) / (P * S / (E * A)), 1.0, tol);
    EXPECT_NEAR(u(tip + o.iz) / (P * S * S * S / (3 * E * Iz)), 1.0, tol);
    EXPECT_NEAR(u(tip + o.iy) / (-P * S * S * S / (3 * E * Iy)), 1.0, tol);
    EXPECT_NEAR(u(tip + 3 + o.axial) / (T * S / (G * J)), 1.0, tol);
    // Tip slopes P L^2 / (2 E I): rotation about local z follows the local-y
    // deflection, rotation about local y opposes the local-z deflection.
    EXPECT_NEAR(u(tip + 3 + o.iy) / (P * S * S / (2 * E * Iz)), 1.0, tol);
    EXPECT_NEAR(u(tip + 3 + o.iz) / (P * S * S / (2 * E * Iy)), 1.0, tol);
    // The clamped node stays put to penalty accuracy.
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(u(k), 0.0, 1e-6 * std::abs(u(tip + o.iy)));
  }
}

// Uniform loads: half of w L on each end and end moments of w L^2 / 12 whose
// signs follow the right-hand rule about the local axes.
TEST(ElementLoads, UniformLoadGivesHalfLoadsAndTwelfthMoments) {
  const double wy = 300.0, wz = -800.0, Le = 1.5;
  struct load_case {
    const char* name;
    double dir[3], ref[3];
    int gy, gz;  // global components of local y and local z
  };
  for (const load_case& c : {load_case{"x", {1, 0, 0}, {0, 1, 0}, 2, 3}, load_case{"y", {0, 1, 0}, {0, 0, 1}, 3, 1}}) {
    testing_support::captured_model cm;
    model& m = cm.m;
    beam_geometry g{{0, 0, 0}, {c.dir[0], c.dir[1], c.dir[2]}, Le, {c.ref[0], c.ref[1], c.ref[2]}};
    deck d = frame_decks::straight_beam(g, 1, A, Iy, Iz, J, E, G, wy, wz);
    frame_decks::read_deck(m, std::string("udl_") + c.name, d);
    assemble_with_element_loads(m);
    const vec1<double>& F = m.frame.load_vector;
    SCOPED_TRACE(c.name);
    const double tol = 1e-12;
    EXPECT_NEAR(F(c.gy), wy * Le / 2, tol);
    EXPECT_NEAR(F(c.gz), wz * Le / 2, tol);
    EXPECT_NEAR(F(6 + c.gy), wy * Le / 2, tol);
    EXPECT_NEAR(F(6 + c.gz), wz * Le / 2, tol);
    EXPECT_NEAR(F(3 + c.gy), -wz * Le * Le / 12, tol);  // moment about local y, node 1
    EXPECT_NEAR(F(3 + c.gz), wy * Le * Le / 12, tol);   // moment about local z, node 1
    EXPECT_NEAR(F(9 + c.gy), wz * Le * Le / 12, tol);
    EXPECT_NEAR(F(9 + c.gz), -wy * Le * Le / 12, tol);
    double total = 0.0;
    for (int i = 1; i <= 12; ++i) total += std::abs(F(i));
    EXPECT_NEAR(total, 2 * (std::abs(wy) + std::abs(wz)) * (Le / 2 + Le * Le / 12), 1e-9);
  }
}

TEST(ElementLoads, UnloadedElementsAreSkipped) {
  testing_support::captured_model cm;
  model& m = cm.m;
  beam_geometry g{{0, 0, 0}, {1, 0, 0}, 1.0, {0, 1, 0}};
  deck d = frame_decks::straight_beam(g, 2, A, Iy, Iz, J, E, G);
  d.loads.push_back({8, 5.0});
  frame_decks::read_deck(m, "udl_none", d);
  compute_band_width(m);
  assemble_frame(m);
  form_damping(m);
  compute_penalty_number(m);
  m.frame.elem_transform.fill(-1.0);
  add_element_loads(m);
  EXPECT_EQ(m.frame.elem_transform(1, 1), -1.0);  // no element was visited
  EXPECT_EQ(m.frame.load_vector(8), 5.0);
  for (int i = 1; i <= m.frame.dof_count; ++i) {
    if (i != 8) {
      EXPECT_EQ(m.frame.load_vector(i), 0.0);
    }
  }
}

// A clamped-clamped span of two elements under a uniform load: the midspan
// deflection w S^4 / (384 E I), reactions w S / 2 and end moments w S^2 / 12.
TEST(ClampedBeamStatics, UniformLoadDeflectionAndEndForces) {
  const double S = 3.0, w = -2000.0;
  testing_support::captured_model cm;
  model& m = cm.m;
  beam_geometry g{{0, 0, 0}, {0, 1, 0}, S, {0, 0, 1}};  // a sleeper along y: local z is global x
  deck d = frame_decks::straight_beam(g, 2, A, Iy, Iz, J, E, G, 0.0, w);
  d.clamp(1);
  d.clamp(3);
  frame_decks::read_deck(m, "clamped_udl", d);
  frame_setup(m);
  const vec1<double> u = solve_static(m);
  EXPECT_NEAR(u(7) / (w * S * S * S * S / (384 * E * Iy)), 1.0, 1e-5);  // node 2, global x
  for (int k = 10; k <= 12; ++k) EXPECT_NEAR(u(k), 0.0, 1e-12);       // no midspan rotation

  m.frame.new_displacement = u;
  element_end_forces(m);
  const vec1<double>& f = m.frame.node_end_force;
  // Node 1 belongs to element 1 only: the support force on the beam end.
  EXPECT_NEAR(f(3) / (-w * S / 2), 1.0, 1e-5);
  EXPECT_NEAR(f(5) / (w * S * S / 12), 1.0, 1e-5);
  // Node 3, end 2 of element 2.
  EXPECT_NEAR(f(15) / (-w * S / 2), 1.0, 1e-5);
  EXPECT_NEAR(f(17) / (-w * S * S / 12), 1.0, 1e-5);
  // Midspan: no shear.
  EXPECT_NEAR(f(9), 0.0, 1e-6 * std::abs(w * S));
}

// End forces of a two-element cantilever under a tip load: at the shared
// node the entries are those of the higher-numbered element (its end 1).
TEST(EndForces, SharedNodeHoldsHighestNumberedElement) {
  const double S = 2.0, P = 1500.0;
  testing_support::captured_model cm;
  model& m = cm.m;
  beam_geometry g{{0, 0, 0}, {1, 0, 0}, S, {0, 1, 0}};
  deck d = frame_decks::straight_beam(g, 2, A, Iy, Iz, J, E, G);
  d.clamp(1);
  d.loads.push_back({14, P});  // node 3, y
  frame_decks::read_deck(m, "end_forces", d);
  frame_setup(m);
  m.frame.new_displacement = solve_static(m);
  element_end_forces(m);
  const vec1<double>& f = m.frame.node_end_force;
  const double tol = 1e-5;
  EXPECT_NEAR(f(2) / -P, 1.0, tol);
  EXPECT_NEAR(f(6) / (-P * S), 1.0, tol);
  // Element 2, end 1; element 1's end 2 would give +P and +P S / 2.
  EXPECT_NEAR(f(8) / -P, 1.0, tol);
  EXPECT_NEAR(f(12) / (-P * S / 2), 1.0, tol);
  EXPECT_NEAR(f(14) / P, 1.0, tol);
  EXPECT_NEAR(f(18), 0.0, 1e-6 * P * S);
  // Without distributed loads the end forces are k T d exactly.
  frame_element_stiffness(m.frame, 2, 1);
  for (int i = 1; i <= 12; ++i) {
    double s = 0.0;
    for (int j = 1; j <= 12; ++j) s += m.frame.elem_k_local(i, j) * m.frame.new_displacement(6 + j);
    EXPECT_EQ(m.frame.elem_end_force(i), 0.0 + s);
  }
}

// A prescribed support value v adds p v to the load and the node follows it.
TEST(Supports, PrescribedValueIsImposedByPenalty) {
  testing_support::captured_model cm;
  model& m = cm.m;
  beam_geometry g{{0, 0, 0}, {1, 0, 0}, 1.0, {0, 1, 0}};
  deck d = frame_decks::straight_beam(g, 1, A, Iy, Iz, J, E, G);
  d.clamp(1);
  d.supports[2].value = 0.004;  // node 1 z lifted
  frame_decks::read_deck(m, "support_value", d);
  assemble_with_element_loads(m);
  const double p = m.frame.penalty_number;
  const double k33 = m.frame.k_band(3, 1);
  apply_supports(m);
  EXPECT_EQ(m.frame.k_band(3, 1), k33 + p);
  EXPECT_EQ(m.frame.load_vector(3), p * 0.004);
  EXPECT_EQ(m.frame.load_vector(1), 0.0);
  const vec1<double> u = solve_static(m);
  EXPECT_NEAR(u(3), 0.004, 1e-9);
  EXPECT_NEAR(u(9), 0.004, 1e-9);  // the free end follows as a rigid body
}

TEST(Supports, PenaltyIsTenThousandTimesLargestStiffnessDiagonal) {
  testing_support::captured_model cm;
  model& m = cm.m;
  beam_geometry g{{0, 0, 0}, {1, 0, 0}, 1.0, {0, 1, 0}};
  deck d = frame_decks::straight_beam(g, 2, A, Iy, Iz, J, E, G);
  frame_decks::read_deck(m, "penalty", d);
  assemble_with_element_loads(m);
  double big = 0.0;
  for (int i = 1; i <= m.frame.dof_count; ++i) big = std::max(big, m.frame.k_band(i, 1));
  EXPECT_EQ(m.frame.penalty_number, big * 10000.0);
  EXPECT_DOUBLE_EQ(big, 2 * E * A / 0.5);  // the middle node's axial stiffness
}

// A two-point constraint b1 u(d1) + b2 u(d2) = b3 holds in the solution to
// penalty accuracy, and the band is widened to reach it.
TEST(Constraints, TwoPointConstraintHoldsInSolution) {
  testing_support::captured_model cm;
  model& m = cm.m;
  beam_geometry g{{0, 0, 0}, {1, 0, 0}, 3.0, {0, 1, 0}};
  deck d = frame_decks::straight_beam(g, 3, A, Iy, Iz, J, E, G);
  d.clamp(1);
  d.loads.push_back({20, 800.0});                  // node 4, y
  d.constraints.push_back({1.0, 8, -0.5, 20, 0.002});  // node 2 y and node 4 y
  frame_decks::read_deck(m, "constraint", d);
  frame_setup(m);
  EXPECT_EQ(m.frame.band_width, 13);
  apply_constraints(m);
  const vec1<double> u = solve_static(m);
  const double residual = 1.0 * u(8) - 0.5 * u(20) - 0.002;
  EXPECT_NEAR(residual, 0.0, 1e-4 * 0.002);
  // The constraint is not trivially met by the unconstrained beam.
  EXPECT_GT(std::abs(u(8)), 1e-4);
}

TEST(BandWidth, ElementsAndConstraintsSetTheHalfBandWidth) {
  testing_support::captured_model cm;
  model& m = cm.m;
  frame_model& f = m.frame;
  f.dofs_per_node = 6;
  f.element_count = 2;
  f.elem_conn.create(2, 3);
  f.elem_conn(1, 1) = 8;
  f.elem_conn(1, 2) = 5;
  f.elem_conn(1, 3) = 40;  // the reference point does not count
  f.elem_conn(2, 1) = 1;
  f.elem_conn(2, 2) = 2;
  compute_band_width(m);
  EXPECT_EQ(f.band_width, 24);
  f.constraint_count = 1;
  f.mpc_dof.create(1, 2);
  f.mpc_dof(1, 1) = 100;
  f.mpc_dof(1, 2) = 1;
  compute_band_width(m);
  EXPECT_EQ(f.band_width, 100);
  std::string expected;
  for (int bw : {24, 100})
    for (const auto& line : platform::format_free({"Bandwidth = ", bw})) expected += line + "\n";
  EXPECT_EQ(cm.console_text(), expected);
}
