// Rigid-body motion of clumps and the 3x3 solver of the member velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

namespace {

struct member {
  double x, y, z;
};

// One clump of the given members, at rest, unrotated (identity quaternion and
// rotation), mass 1 and unit moments, unless the test changes them.
void make_clump(model& m, const std::vector<member>& members, double cx = 0.0, double cy = 0.0,
                double cz = 0.0) {
  clump_state& c = m.clumps;
  sphere_state& s = m.spheres;
  const std::int32_t n = static_cast<std::int32_t>(members.size());
  s.np = n;
  s.sphere_capacity = n;
  for (auto* a : {&s.sphere_x, &s.sphere_y, &s.sphere_z, &s.sphere_vx, &s.sphere_vy, &s.sphere_vz, &s.sphere_wx,
                  &s.sphere_wy, &s.sphere_wz})
    a->create(n, 0.0);
  c.NCL = 1;
  c.max_clump_size = n;
  c.clump_member.create(1, n, 0);
  c.clump_nmember.create(1, n);
  for (auto* a : {&c.clump_mass, &c.clump_inertia_1, &c.clump_inertia_2, &c.clump_inertia_3, &c.clump_x,
                  &c.clump_y, &c.clump_z, &c.clump_vx, &c.clump_vy, &c.clump_vz, &c.clump_wx, &c.clump_wy,
                  &c.clump_wz, &c.clump_wb_1, &c.clump_wb_2, &c.clump_wb_3, &c.clump_mb_1, &c.clump_mb_2,
                  &c.clump_mb_3, &c.clump_q0, &c.clump_q1, &c.clump_q2, &c.clump_q3, &c.clump_fx, &c.clump_fy,
                  &c.clump_fz, &c.clump_mx, &c.clump_my, &c.clump_mz})
    a->create(1, 0.0);
  c.clump_rot.create(1, 3, 3, 0.0);
  for (int i = 1; i <= 3; ++i) c.clump_rot(1, i, i) = 1.0;
  c.clump_q0(1) = 1.0;
  c.clump_mass(1) = 1.0;
  c.clump_inertia_1(1) = c.clump_inertia_2(1) = c.clump_inertia_3(1) = 1.0;
  c.clump_x(1) = cx;
  c.clump_y(1) = cy;
  c.clump_z(1) = cz;
  for (std::int32_t j = 1; j <= n; ++j) {
    c.clump_member(1, j) = j;
    s.sphere_x(j) = members[j - 1].x;
    s.sphere_y(j) = members[j - 1].y;
    s.sphere_z(j) = members[j - 1].z;
  }
}

const std::vector<member> three_members = {{0.01, 0.0, 0.0}, {0.0, 0.02, 0.0}, {-0.005, 0.004, 0.015}};

double member_distance(const model& m, int j) {
  const double dx = m.spheres.sphere_x(j) - m.clumps.clump_x(1);
  const double dy = m.spheres.sphere_y(j) - m.clumps.clump_y(1);
  const double dz = m.spheres.sphere_z(j) - m.clumps.clump_z(1);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void expect_unit_quaternion_and_orthonormal_rotation(const model& m) {
  const clump_state& c = m.clumps;
  const double q = c.clump_q0(1) * c.clump_q0(1) + c.clump_q1(1) * c.clump_q1(1) + c.clump_q2(1) * c.clump_q2(1) +
                   c.clump_q3(1) * c.clump_q3(1);
  EXPECT_NEAR(q, 1.0, 1e-15);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double dot = 0.0;
      for (int k = 1; k <= 3; ++k) dot += c.clump_rot(1, i, k) * c.clump_rot(1, j, k);
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-14) << "rows " << i << ", " << j;
    }
}

TEST(ClumpIntegrator, ClumpAtRestStaysAndMembersGetZeroVelocity) {
  testing_support::captured_model cm;
  model& m = cm.m;
  make_clump(m, three_members, 0.1, 0.2, 0.3);
  m.params.dtdem = 1e-5;
  for (int j = 1; j <= 3; ++j) m.spheres.sphere_vx(j) = 5.0;  // stale values are overwritten
  for (int step = 0; step < 10; ++step) integrate_clumps(m);
  EXPECT_EQ(m.clumps.clump_x(1), 0.1);
  EXPECT_EQ(m.clumps.clump_y(1), 0.2);
  EXPECT_EQ(m.clumps.clump_z(1), 0.3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(m.spheres.sphere_vx(j), 0.0);
    EXPECT_EQ(m.spheres.sphere_vy(j), 0.0);
    EXPECT_EQ(m.spheres.sphere_vz(j), 0.0);
    EXPECT_EQ(m.spheres.sphere_x(j), three_members[j - 1].x);
    EXPECT_EQ(m.spheres.sphere_y(j), three_members[j - 1].y);
    EXPECT_EQ(m.spheres.sphere_z(j), three_members[j - 1].z);
  }
  EXPECT_EQ(m.clumps.clump_q0(1), 1.0);
  EXPECT_EQ(cm.console_text(), "");
}

TEST(ClumpIntegrator, FreeFallUnderGravityAndForceWithoutRotation) {
  testing_support::captured_model cm;
  model& m = cm.m;
  make_clump(m, three_members);
  const double dt = 1e-4;
  const double g = 9.8f;
  m.params.dtdem = dt;
  m.params.gravity_z = g;
  m.clumps.clump_mass(1) = 2.0;
  const int n = 1000;
  for (int step = 1; step <= n; ++step) {
    // A horizontal force of 4 N on 2 kg, applied afresh each step (the sums
    // are cleared by the integrator).
    m.clumps.clump_fx(1) = 4.0;
    const double x_before = m.spheres.sphere_x(1);
    integrate_clumps(m);
    EXPECT_EQ(m.clumps.clump_fx(1), 0.0);
    // No rotation: every member moves exactly with the clump velocity.
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(m.spheres.sphere_vx(j), m.clumps.clump_vx(1));
      EXPECT_EQ(m.spheres.sphere_vy(j), m.clumps.clump_vy(1));
      EXPECT_EQ(m.spheres.sphere_vz(j), m.clumps.clump_vz(1));
    }
    EXPECT_EQ(m.spheres.sphere_x(1), x_before + m.clumps.clump_vx(1) * dt);
  }
  const double t = n * dt;
  EXPECT_NEAR(m.clumps.clump_vz(1), -g * t, 1e-12);
  EXPECT_NEAR(m.clumps.clump_vx(1), 2.0 * t, 1e-12);
  // Velocity first, then position (symplectic Euler): z = -g dt^2 n (n+1) / 2.
  EXPECT_NEAR(m.clumps.clump_z(1), -g * dt * dt * n * (n + 1) / 2.0, 1e-12);
  EXPECT_NEAR(m.clumps.clump_x(1), 2.0 * dt * dt * n * (n + 1) / 2.0, 1e-12);
  EXPECT_NEAR(m.spheres.sphere_z(3), three_members[2].z + m.clumps.clump_z(1), 1e-12);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.spheres.sphere_wx(j), 0.0);
}

// A clump spinning about a body axis with equal moments, while translating:
// the spin stays, every member keeps its distance to the centre, and the
// members turn with the quaternion (the implicit member rule and the
// normalised quaternion step turn by the same angle 2 atan(w dt / 2)).
TEST(ClumpIntegrator, FreeSpinKeepsAngularVelocityAndMemberDistances) {
  testing_support::captured_model cm;
  model& m = cm.m;
  make_clump(m, three_members);
  const double dt = 1e-4;
  const double w = 30.0;
  m.params.dtdem = dt;
  m.clumps.clump_inertia_1(1) = m.clumps.clump_inertia_2(1) = 2e-6;
  m.clumps.clump_inertia_3(1) = 3e-6;
  m.clumps.clump_wb_3(1) = w;
  m.clumps.clump_vx(1) = 0.5;
  m.clumps.clump_vy(1) = -0.25;
  std::vector<double> d0;
  for (int j = 1; j <= 3; ++j) d0.push_back(member_distance(m, j));

  const int n = 20000;
  for (int step = 0; step < n; ++step) integrate_clumps(m);

  EXPECT_EQ(m.clumps.clump_wb_1(1), 0.0);
  EXPECT_EQ(m.clumps.clump_wb_2(1), 0.0);
  EXPECT_EQ(m.clumps.clump_wb_3(1), w);
  EXPECT_NEAR(m.clumps.clump_wz(1), w, 1e-12);
  EXPECT_NEAR(m.clumps.clump_wx(1), 0.0, 1e-12);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(member_distance(m, j), d0[j - 1], 1e-13) << "member " << j;
    EXPECT_EQ(m.spheres.sphere_wz(j), m.clumps.clump_wz(1));
  }
  // Quaternion angle and the member's turned offset (world = R^T body).
  const double angle = 2.0 * n * std::atan(0.5 * w * dt);
  EXPECT_NEAR(m.clumps.clump_q0(1), std::cos(0.5 * angle), 1e-10);
  EXPECT_NEAR(m.clumps.clump_q3(1), std::sin(0.5 * angle), 1e-10);
  for (int j = 1; j <= 3; ++j) {
    const member& b = three_members[j - 1];
    const double wx = m.clumps.clump_rot(1, 1, 1) * b.x + m.clumps.clump_rot(1, 2, 1) * b.y +
                      m.clumps.clump_rot(1, 3, 1) * b.z;
    const double wy = m.clumps.clump_rot(1, 1, 2) * b.x + m.clumps.clump_rot(1, 2, 2) * b.y +
                      m.clumps.clump_rot(1, 3, 2) * b.z;
    const double wz = m.clumps.clump_rot(1, 1, 3) * b.x + m.clumps.clump_rot(1, 2, 3) * b.y +
                      m.clumps.clump_rot(1, 3, 3) * b.z;
    EXPECT_NEAR(m.spheres.sphere_x(j) - m.clumps.clump_x(1), wx, 1e-12) << "member " << j;
    EXPECT_NEAR(m.spheres.sphere_y(j) - m.clumps.clump_y(1), wy, 1e-12) << "member " << j;
    EXPECT_NEAR(m.spheres.sphere_z(j) - m.clumps.clump_z(1), wz, 1e-12) << "member " << j;
  }
  EXPECT_NEAR(m.clumps.clump_x(1), 0.5 * n * dt, 1e-12);
  expect_unit_quaternion_and_orthonormal_rotation(m);
}

// A constant world torque on an isotropic clump in a tilted orientation: the
// body torque is formed with R and the world rate with its transpose, so the
// world angular velocity grows as M t / I along the torque.
TEST(ClumpIntegrator, TorqueOnTiltedIsotropicClumpSpinsItUpAlongTheTorque) {
  testing_support::captured_model cm;
  model& m = cm.m;
  make_clump(m, three_members);
  const double dt = 1e-4;
  m.params.dtdem = dt;
  clump_state& c = m.clumps;
  c.clump_inertia_1(1) = c.clump_inertia_2(1) = c.clump_inertia_3(1) = 4e-6;
  // 60 degrees about (1, 1, 1)/sqrt(3); R from the quaternion.
  const double h = std::sin(std::numbers::pi / 6) / std::sqrt(3.0);
  const double q0 = std::cos(std::numbers::pi / 6), q1 = h, q2 = h, q3 = h;
  c.clump_q0(1) = q0;
  c.clump_q1(1) = q1;
  c.clump_q2(1) = q2;
  c.clump_q3(1) = q3;
  c.clump_rot(1, 1, 1) = q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3;
  c.clump_rot(1, 2, 2) = q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3;
  c.clump_rot(1, 3, 3) = q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3;
  c.clump_rot(1, 1, 2) = 2 * (q1 * q2 + q0 * q3);
  c.clump_rot(1, 1, 3) = 2 * (q1 * q3 - q0 * q2);
  c.clump_rot(1, 2, 1) = 2 * (q1 * q2 - q0 * q3);
  c.clump_rot(1, 2, 3) = 2 * (q2 * q3 + q0 * q1);
  c.clump_rot(1, 3, 1) = 2 * (q1 * q3 + q0 * q2);
  c.clump_rot(1, 3, 2) = 2 * (q2 * q3 - q0 * q1);
  const double my = 2e-7;
  const int n = 500;
  for (int step = 0; step < n; ++step) {
    c.clump_my(1) = my;
    integrate_clumps(m);
    expect_unit_quaternion_and_orthonormal_rotation(m);
  }
  const double expected = my * n * dt / 4e-6;
  EXPECT_NEAR(c.clump_wy(1), expected, 1e-12 * expected + 1e-15);
  EXPECT_NEAR(c.clump_wx(1), 0.0, 1e-12);
  EXPECT_NEAR(c.clump_wz(1), 0.0, 1e-12);
  EXPECT_EQ(c.clump_my(1), 0.0);
}

TEST(ClumpIntegrator, TumblingClumpKeepsUnitQuaternionAndOrthonormalRotation) {
  testing_support::captured_model cm;
  model& m = cm.m;
  make_clump(m, three_members);
  m.params.dtdem = 2e-4;
  clump_state& c = m.clumps;
  c.clump_inertia_1(1) = 1e-6;
  c.clump_inertia_2(1) = 2e-6;
  c.clump_inertia_3(1) = 3.5e-6;
  c.clump_wb_1(1) = 5.0;
  c.clump_wb_2(1) = 40.0;
  c.clump_wb_3(1) = -7.0;
  std::vector<double> d0;
  for (int j = 1; j <= 3; ++j) d0.push_back(member_distance(m, j));
  for (int step = 0; step < 3000; ++step) {
    c.clump_mx(1) = 1e-7 * std::sin(step * 0.01);
    c.clump_mz(1) = -2e-7;
    integrate_clumps(m);
    if (step % 100 == 0) expect_unit_quaternion_and_orthonormal_rotation(m);
  }
  expect_unit_quaternion_and_orthonormal_rotation(m);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(member_distance(m, j), d0[j - 1], 1e-13);
}

TEST(ClumpIntegrator, NoClumpsDoesNothing) {
  testing_support::captured_model cm;
  cm.m.clumps.NCL = 0;
  integrate_clumps(cm.m);
  EXPECT_EQ(cm.console_text(), "");
}

// A member system that cannot be solved (a non-finite spin) prints FAIL and
// pauses with 222; after Enter the member keeps its old velocity, moves by it,
// and the clump sums are still cleared.
TEST(ClumpIntegrator, SingularMemberSystemPrintsFailPausesAndKeepsOldVelocity) {
  testing_support::captured_model cm("\n");
  model& m = cm.m;
  make_clump(m, {{0.01, 0.0, 0.0}});
  const double dt = 1e-4;
  m.params.dtdem = dt;
  m.clumps.clump_wb_1(1) = std::numeric_limits<double>::quiet_NaN();
  m.clumps.clump_fx(1) = 1.0;
  m.spheres.sphere_vx(1) = 0.25;
  m.spheres.sphere_vy(1) = -0.5;
  integrate_clumps(m);
  const std::string out = cm.console_text();
  const auto fail = out.find(" FAIL\n");
  ASSERT_NE(fail, std::string::npos) << out;
  EXPECT_NE(out.find("222", fail), std::string::npos) << out;
  EXPECT_EQ(m.spheres.sphere_vx(1), 0.25);
  EXPECT_EQ(m.spheres.sphere_vy(1), -0.5);
  EXPECT_EQ(m.spheres.sphere_vz(1), 0.0);
  EXPECT_EQ(m.spheres.sphere_x(1), 0.01 + 0.25 * dt);
  EXPECT_EQ(m.spheres.sphere_y(1), -0.5 * dt);
  EXPECT_EQ(m.clumps.clump_fx(1), 0.0);
}

mat33 matrix(std::initializer_list<double> rows) {
  mat33 a;
  auto p = rows.begin();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = *p++;
  return a;
}

TEST(Solve3FullPivot, SolvesSystemsThatNeedRowAndColumnExchanges) {
  struct solve_case {
    mat33 a;
    vec3 x;
  };
  const std::vector<solve_case> cases = {
      {matrix({0, 1, 0, 0, 0, 1, 1, 0, 0}), {{3.0, -2.0, 0.5}}},      // a permutation, no diagonal
      {matrix({2, -1, 0, -1, 2, -1, 0, -1, 2}), {{1.0, 2.0, 3.0}}},   // symmetric tridiagonal
      {matrix({1e-3, 4, 2, 7, 1e-2, -3, 0.5, 9, 11}), {{-1.5, 0.25, 8.0}}},
      {matrix({1, 0.0015, -0.0004, -0.0015, 1, 0.002, 0.0004, -0.002, 1}), {{0.3, -0.1, 0.7}}},  // member form
  };
  for (const auto& tc : cases) {
    testing_support::captured_model cm;
    mat33 a = tc.a;
    vec3 b;
    for (int i = 1; i <= 3; ++i) b(i) = tc.a(i, 1) * tc.x(1) + tc.a(i, 2) * tc.x(2) + tc.a(i, 3) * tc.x(3);
    std::int32_t ok = -1;
    solve3_full_pivot(cm.m.io, a, b, ok);
    EXPECT_EQ(ok, 1);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(b(i), tc.x(i), 1e-13 * (1 + std::fabs(tc.x(i))));
    EXPECT_EQ(cm.console_text(), "");
  }
}

// Rank-one matrices fail at the second stage, leaving the first stage's
// reduced pivot row in place: it shows which element was taken as pivot.
TEST(Solve3FullPivot, TiedLargestMagnitudeTakesTheFirstInRowMajorOrder) {
  testing_support::captured_model cm;
  // Largest magnitude 2 at (1,2), (1,3), (2,2), (2,3): (1,2) is taken, so
  // columns 1 and 2 are exchanged and row 1 stays on top.
  mat33 a = matrix({1, 2, 2, 1, 2, 2, 0, 0, 0});
  vec3 b{{10.0, 20.0, 0.0}};
  std::int32_t ok = -1;
  solve3_full_pivot(cm.m.io, a, b, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(a(1, 2), 0.5);  // old column 1 over the pivot 2 (column 3 would give 1)
  EXPECT_EQ(a(1, 3), 1.0);
  EXPECT_EQ(b(1), 5.0);  // row 1 was not exchanged with row 2
  EXPECT_EQ(cm.console_text(), " FAIL\n");
}

// The running largest magnitude is held in single precision: an element that
// exceeds it only beyond single precision still replaces it.
TEST(Solve3FullPivot, LargestMagnitudeIsHeldInSinglePrecision) {
  testing_support::captured_model cm;
  const double u = 1.0 + 2e-12, v = 1.0 + 1e-12;
  // In double precision (1,2) is the largest; with the held value rounded to
  // 1.0f, (1,3) still compares greater and becomes the pivot.
  mat33 a = matrix({1, u, v, 0.5, 0.5 * u, 0.5 * v, 0, 0, 0});
  vec3 b{{1.0, 0.5, 0.0}};
  std::int32_t ok = -1;
  solve3_full_pivot(cm.m.io, a, b, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(a(1, 2), u / v);
  EXPECT_EQ(a(1, 3), 1.0 / v);
}

TEST(Solve3FullPivot, SingularWhenThePivotVanishesAgainstOneInSinglePrecision) {
  struct threshold_case {
    double pivot;
    std::int32_t ok;
  };
  // 1 + 1e-7 is distinguishable from 1 in single precision, 1 + 5e-8 is not.
  for (const threshold_case tc : {threshold_case{1e-7, 1}, threshold_case{5e-8, 0}, threshold_case{0.0, 0}}) {
    testing_support::captured_model cm;
    mat33 a = matrix({tc.pivot, 0, 0, 0, tc.pivot, 0, 0, 0, tc.pivot});
    vec3 b{{tc.pivot, 2 * tc.pivot, 3 * tc.pivot}};
    std::int32_t ok = -1;
    solve3_full_pivot(cm.m.io, a, b, ok);
    EXPECT_EQ(ok, tc.ok) << tc.pivot;
    EXPECT_EQ(cm.console_text(), tc.ok ? "" : " FAIL\n") << tc.pivot;
    if (tc.ok) {
      EXPECT_DOUBLE_EQ(b(1), 1.0);
      EXPECT_DOUBLE_EQ(b(2), 2.0);
      EXPECT_DOUBLE_EQ(b(3), 3.0);
    }
  }
}

// Gauss-Jordan elimination of [a | b] with complete pivoting, written out
// directly: the pivot search over rows, then columns, keeping the running
// largest magnitude in single precision; row exchange, column exchange,
// division of the pivot row, elimination in every other row; the unknowns
// put back in order last. Returns false when singular. `pivots` receives the
// (row, column) of each stage's pivot in the matrix as it stands then.
bool direct_solve(double a[3][3], double b[3], std::vector<std::pair<int, int>>& pivots) {
  int col[3];
  for (int k = 0; k < 3; ++k) {
    float held = 0.0f;
    int ip = k, jp = k;
    for (int i = k; i < 3; ++i)
      for (int j = k; j < 3; ++j)
        if (std::fabs(a[i][j]) > static_cast<double>(held)) {
          held = static_cast<float>(std::fabs(a[i][j]));
          ip = i;
          jp = j;
        }
    if (held + 1.0f == 1.0f) return false;
    pivots.push_back({ip, jp});
    for (int j = k; j < 3; ++j) std::swap(a[k][j], a[ip][j]);
    std::swap(b[k], b[ip]);
    for (int i = 0; i < 3; ++i) std::swap(a[i][k], a[i][jp]);
    col[k] = jp;
    for (int j = k + 1; j < 3; ++j) a[k][j] = a[k][j] / a[k][k];
    b[k] = b[k] / a[k][k];
    for (int i = 0; i < 3; ++i) {
      if (i == k) continue;
      for (int j = k + 1; j < 3; ++j) a[i][j] = a[i][j] - a[i][k] * a[k][j];
      b[i] = b[i] - b[k] * a[i][k];
    }
  }
  for (int k = 2; k >= 0; --k) std::swap(b[k], b[col[k]]);
  return true;
}

// Random systems, with every element of the matrix taking the first pivot and
// every element of the remaining 2 x 2 block the second: the solver's bits
// are those of the direct elimination.
TEST(Solve3FullPivot, BitIdenticalToTheDirectEliminationForPivotsAnywhere) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::set<std::pair<int, int>> first, second;
  testing_support::captured_model cm;
  for (int trial = 0; trial < 2000; ++trial) {
    mat33 a;
    vec3 b;
    double ra[3][3], rb[3];
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) ra[i - 1][j - 1] = a(i, j) = u(gen) * (trial % 3 == 0 ? 1e3 : 1.0);
      rb[i - 1] = b(i) = u(gen);
    }
    std::vector<std::pair<int, int>> pivots;
    ASSERT_TRUE(direct_solve(ra, rb, pivots));
    first.insert(pivots[0]);
    second.insert(pivots[1]);
    std::int32_t ok = -1;
    solve3_full_pivot(cm.m.io, a, b, ok);
    ASSERT_EQ(ok, 1);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(b(i), rb[i - 1]) << "trial " << trial << ", unknown " << i;
  }
  EXPECT_EQ(first.size(), 9u);
  EXPECT_EQ(second.size(), 4u);
}

// Members of random clumps spinning fast enough for the member systems
// I - (dt/2)[w x] to take their first pivot off the diagonal as well as on
// it: each member gets exactly the velocity that solving its own system
// gives, with the clump's new world spin and mid-step centre.
TEST(ClumpIntegrator, MemberVelocitiesAreThoseOfEachMembersOwnSolve) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::set<std::pair<int, int>> first;
  const double dt = 1e-4, hw = 0.5 * dt;
  for (int trial = 0; trial < 400; ++trial) {
    testing_support::captured_model cm;
    model& m = cm.m;
    std::vector<member> members(1 + trial % 6);
    for (member& p : members) p = {0.01 * u(gen), 0.01 * u(gen), 0.01 * u(gen)};
    make_clump(m, members, 0.1 * u(gen), 0.1 * u(gen), 0.1 * u(gen));
    m.params.dtdem = dt;
    clump_state& c = m.clumps;
    c.clump_inertia_1(1) = 1.0 + 0.5 * u(gen);
    c.clump_inertia_2(1) = 1.0 + 0.5 * u(gen);
    // Spins of up to 4e4 rad/s: (dt/2) w reaches 2.
    const double spin = trial % 2 == 0 ? 4e4 : 1e3;
    c.clump_wb_1(1) = spin * u(gen);
    c.clump_wb_2(1) = spin * u(gen);
    c.clump_wb_3(1) = spin * u(gen);
    c.clump_vx(1) = u(gen), c.clump_vy(1) = u(gen), c.clump_vz(1) = u(gen);
    c.clump_fx(1) = u(gen), c.clump_mx(1) = u(gen), c.clump_mz(1) = u(gen);
    double q[4] = {u(gen), u(gen), u(gen), u(gen)};
    const double nq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    c.clump_q0(1) = q[0] / nq, c.clump_q1(1) = q[1] / nq, c.clump_q2(1) = q[2] / nq, c.clump_q3(1) = q[3] / nq;
    clump_rotation_from_quaternion(m, 1);

    const double cx = c.clump_x(1), cy = c.clump_y(1), cz = c.clump_z(1);
    integrate_clumps(m);
    const double vx = c.clump_vx(1), vy = c.clump_vy(1), vz = c.clump_vz(1);
    const double hx = cx + (0.5 * dt) * vx, hy = cy + (0.5 * dt) * vy, hz = cz + (0.5 * dt) * vz;
    const double wx = c.clump_wx(1), wy = c.clump_wy(1), wz = c.clump_wz(1);
    for (std::int32_t j = 1; j <= static_cast<std::int32_t>(members.size()); ++j) {
      const member& p = members[static_cast<std::size_t>(j - 1)];
      const double rx = p.x - hx, ry = p.y - hy, rz = p.z - hz;
      double a[3][3] = {{1.0, hw * wz, -hw * wy}, {-hw * wz, 1.0, hw * wx}, {hw * wy, -hw * wx, 1.0}};
      double b[3] = {vx + wy * rz - wz * ry, vy + wz * rx - wx * rz, vz + wx * ry - wy * rx};
      std::vector<std::pair<int, int>> pivots;
      ASSERT_TRUE(direct_solve(a, b, pivots));
      first.insert(pivots[0]);
      ASSERT_EQ(m.spheres.sphere_vx(j), b[0]) << "trial " << trial << ", member " << j;
      ASSERT_EQ(m.spheres.sphere_vy(j), b[1]) << "trial " << trial << ", member " << j;
      ASSERT_EQ(m.spheres.sphere_vz(j), b[2]) << "trial " << trial << ", member " << j;
      ASSERT_EQ(m.spheres.sphere_x(j), p.x + b[0] * dt);
    }
    EXPECT_EQ(cm.console_text(), "");
  }
  // The diagonal is 1, which no later diagonal element exceeds; every other
  // element takes the first pivot somewhere (the lower one of an
  // antisymmetric pair when the upper one's magnitude rounds down in single
  // precision).
  const std::set<std::pair<int, int>> reachable = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
  EXPECT_EQ(first, reachable);
}

}  // namespace
