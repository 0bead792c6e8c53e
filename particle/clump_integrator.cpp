// Rigid-body motion of the clumps: translation under the contact force sum
// and gravity, rotation by Euler's equations in body axes with a quaternion
// for the orientation, then the member spheres moved with their clump.
#include <cmath>
#include <cstdint>
#include <utility>

#include "particle/particle.hpp"

namespace {

// The elimination of one matrix by Gauss-Jordan with complete pivoting, kept
// as the operations it applies to a right-hand side: per stage the row it
// exchanges, the pivot it divides by and the multipliers of the other rows,
// then the column exchanges. Every member sphere of a clump solves with the
// same matrix, so the clump eliminates once and replays the stages on each
// member's right-hand side: the same operations in the same order as a solve
// of each member on its own, hence the same bits.
struct elimination3 {
  double a[3][3];
  int stages = 0;  // stages done; 3 when the matrix is regular
  int pivot_row[3];
  int pivot_col[3];
  double pivot[3];
  double mult[3][3];  // mult[k][i]: multiplier of row i at stage k (i != k)
};

// Stage k (0-based); false when no usable pivot is left.
template <int k>
inline bool eliminate_stage(elimination3& s) {
  // The running largest magnitude is held in single precision; only a
  // strictly larger element replaces it, so ties keep the first one met.
  float held = 0.0f;
  int ip = k, jp = k;
#pragma GCC unroll 3
  for (int i = k; i < 3; ++i) {
#pragma GCC unroll 3
    for (int j = k; j < 3; ++j) {
      const double mag = std::fabs(s.a[i][j]);
      if (mag > static_cast<double>(held)) {
        held = static_cast<float>(mag);
        ip = i;
        jp = j;
      }
    }
  }
  const float probe = held + 1.0f;
  if (probe == 1.0f) return false;

  if (ip != k) {
#pragma GCC unroll 3
    for (int j = k; j < 3; ++j) std::swap(s.a[k][j], s.a[ip][j]);
  }
  if (jp != k) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) std::swap(s.a[i][k], s.a[i][jp]);
  }
  s.pivot_row[k] = ip;
  s.pivot_col[k] = jp;

  const double piv = s.a[k][k];
  s.pivot[k] = piv;
#pragma GCC unroll 3
  for (int j = k + 1; j < 3; ++j) s.a[k][j] = s.a[k][j] / piv;

#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    if (i == k) continue;
    s.mult[k][i] = s.a[i][k];
#pragma GCC unroll 3
    for (int j = k + 1; j < 3; ++j) s.a[i][j] = s.a[i][j] - s.a[i][k] * s.a[k][j];
  }
  s.stages = k + 1;
  return true;
}

// Eliminates a; true when it is regular.
inline bool eliminate(elimination3& s) {
  return eliminate_stage<0>(s) && eliminate_stage<1>(s) && eliminate_stage<2>(s);
}

// Applies the stages done to (b0, b1, b2); after all three they hold the
// solution. The exchanges are the clump's, the same for every member, so
// they are tests that the processor predicts, on values held in registers.
// V is a double, or a pair of doubles of two members (each lane rounds as a
// double alone would).
template <class V>
inline void replay(const elimination3& s, V& b0, V& b1, V& b2) {
  if (s.stages > 0) {
    if (s.pivot_row[0] == 1) std::swap(b0, b1);
    if (s.pivot_row[0] == 2) std::swap(b0, b2);
    b0 = b0 / s.pivot[0];
    b1 = b1 - b0 * s.mult[0][1];
    b2 = b2 - b0 * s.mult[0][2];
  }
  if (s.stages > 1) {
    if (s.pivot_row[1] == 2) std::swap(b1, b2);
    b1 = b1 / s.pivot[1];
    b0 = b0 - b1 * s.mult[1][0];
    b2 = b2 - b1 * s.mult[1][2];
  }
  if (s.stages > 2) {
    b2 = b2 / s.pivot[2];
    b0 = b0 - b2 * s.mult[2][0];
    b1 = b1 - b2 * s.mult[2][1];
    // The column swaps permuted the unknowns; undo them last to first (the
    // last stage has no choice of column).
    if (s.pivot_col[1] == 2) std::swap(b1, b2);
    if (s.pivot_col[0] == 1) std::swap(b0, b1);
    if (s.pivot_col[0] == 2) std::swap(b0, b2);
  }
}

// Two doubles side by side.
typedef double double2 __attribute__((vector_size(16)));

void report_singular(platform::io_context& io) { platform::write_fixed(io, platform::console, "(TR1,\"FAIL\")", {}); }

}  // namespace

void solve3_full_pivot(platform::io_context& io, mat33& a, vec3& b, std::int32_t& ok) {
  elimination3 s;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.a[i][j] = a.v[i][j];
  const bool solved = eliminate(s);
  replay(s, b.v[0], b.v[1], b.v[2]);
  // On failure a and b are left as far as the elimination got.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.v[i][j] = s.a[i][j];
  if (!solved) {
    report_singular(io);
    ok = 0;
    return;
  }
  ok = 1;
}

void integrate_clumps(model& m) {
  platform::call_scope scope(m.io, "integrate_clumps");
  clump_state& c = m.clumps;
  sphere_state& s = m.spheres;
  const double dt = m.params.dtdem;
  const double gx = m.params.gravity_x;
  const double gy = m.params.gravity_y;
  const double gz = m.params.gravity_z;

  for (std::int32_t icl = 1; icl <= c.NCL; ++icl) {
    // Translation; the half-step centre is where the member offsets are
    // measured from when the member velocities are formed.
    const double mass = c.clump_mass(icl);
    c.clump_vx(icl) = (c.clump_vx(icl) - gx * dt) + (c.clump_fx(icl) * dt) / mass;
    c.clump_vy(icl) = (c.clump_vy(icl) - gy * dt) + (c.clump_fy(icl) * dt) / mass;
    c.clump_vz(icl) = (c.clump_vz(icl) - gz * dt) + (c.clump_fz(icl) * dt) / mass;
    const double vx = c.clump_vx(icl), vy = c.clump_vy(icl), vz = c.clump_vz(icl);
    const double hx = c.clump_x(icl) + (0.5 * dt) * vx;
    const double hy = c.clump_y(icl) + (0.5 * dt) * vy;
    const double hz = c.clump_z(icl) + (0.5 * dt) * vz;
    c.clump_x(icl) = c.clump_x(icl) + vx * dt;
    c.clump_y(icl) = c.clump_y(icl) + vy * dt;
    c.clump_z(icl) = c.clump_z(icl) + vz * dt;

    // Torque into body axes with last step's orientation.
    const double mx = c.clump_mx(icl), my = c.clump_my(icl), mz = c.clump_mz(icl);
    c.clump_mb_1(icl) = c.clump_rot(icl, 1, 1) * mx + c.clump_rot(icl, 1, 2) * my + c.clump_rot(icl, 1, 3) * mz;
    c.clump_mb_2(icl) = c.clump_rot(icl, 2, 1) * mx + c.clump_rot(icl, 2, 2) * my + c.clump_rot(icl, 2, 3) * mz;
    c.clump_mb_3(icl) = c.clump_rot(icl, 3, 1) * mx + c.clump_rot(icl, 3, 2) * my + c.clump_rot(icl, 3, 3) * mz;

    // Euler's equations, explicit, each line with the newest rates.
    const double i1 = c.clump_inertia_1(icl), i2 = c.clump_inertia_2(icl), i3 = c.clump_inertia_3(icl);
    double w1 = c.clump_wb_1(icl), w2 = c.clump_wb_2(icl), w3 = c.clump_wb_3(icl);
    w1 = w1 + ((w2 * w3) * (i2 - i3) + c.clump_mb_1(icl)) * dt / i1;
    w2 = w2 + ((w3 * w1) * (i3 - i1) + c.clump_mb_2(icl)) * dt / i2;
    w3 = w3 + ((w1 * w2) * (i1 - i2) + c.clump_mb_3(icl)) * dt / i3;
    c.clump_wb_1(icl) = w1;
    c.clump_wb_2(icl) = w2;
    c.clump_wb_3(icl) = w3;

    // Quaternion rate from the old orientation and the new body rates.
    const double q0 = c.clump_q0(icl), q1 = c.clump_q1(icl), q2 = c.clump_q2(icl), q3 = c.clump_q3(icl);
    double n0 = q0 + (-q1 * w1 - q2 * w2 - q3 * w3) * 0.5 * dt;
    double n1 = q1 + (q0 * w1 - q3 * w2 + q2 * w3) * 0.5 * dt;
    double n2 = q2 + (q3 * w1 + q0 * w2 - q1 * w3) * 0.5 * dt;
    double n3 = q3 + (-q2 * w1 + q1 * w2 + q0 * w3) * 0.5 * dt;
    const double norm = std::sqrt(n1 * n1 + n2 * n2 + n3 * n3 + n0 * n0);
    n0 = n0 / norm;
    n1 = n1 / norm;
    n2 = n2 / norm;
    n3 = n3 / norm;
    c.clump_q0(icl) = n0;
    c.clump_q1(icl) = n1;
    c.clump_q2(icl) = n2;
    c.clump_q3(icl) = n3;

    // World-to-body rotation from the unit quaternion.
    clump_rotation_from_quaternion(m, icl);

    // Body rates back into world axes (transpose).
    const double wx = c.clump_rot(icl, 1, 1) * w1 + c.clump_rot(icl, 2, 1) * w2 + c.clump_rot(icl, 3, 1) * w3;
    const double wy = c.clump_rot(icl, 1, 2) * w1 + c.clump_rot(icl, 2, 2) * w2 + c.clump_rot(icl, 3, 2) * w3;
    const double wz = c.clump_rot(icl, 1, 3) * w1 + c.clump_rot(icl, 2, 3) * w2 + c.clump_rot(icl, 3, 3) * w3;
    c.clump_wx(icl) = wx;
    c.clump_wy(icl) = wy;
    c.clump_wz(icl) = wz;

    // Members: v_s = v + w x (offset at mid-step), solved implicitly so that
    // the offsets keep their length under rotation. The matrix
    // I - (dt/2)[w x] is the clump's; only the right-hand side is the member's.
    const double hw = 0.5 * dt;
    elimination3 e;
    e.a[0][0] = 1.0;
    e.a[0][1] = hw * wz;
    e.a[0][2] = -hw * wy;
    e.a[1][0] = -hw * wz;
    e.a[1][1] = 1.0;
    e.a[1][2] = hw * wx;
    e.a[2][0] = hw * wy;
    e.a[2][1] = -hw * wx;
    e.a[2][2] = 1.0;
    const bool regular = eliminate(e);
    const std::int32_t nmem = c.clump_nmember(icl);
    std::int32_t j = 1;
    // Two members at a time: their divisions overlap.
    if (regular) {
      for (; j + 1 <= nmem; j += 2) {
        const std::int32_t ia = c.clump_member(icl, j), ib = c.clump_member(icl, j + 1);
        const double2 rx = double2{s.sphere_x(ia), s.sphere_x(ib)} - hx;
        const double2 ry = double2{s.sphere_y(ia), s.sphere_y(ib)} - hy;
        const double2 rz = double2{s.sphere_z(ia), s.sphere_z(ib)} - hz;
        double2 b0 = vx + wy * rz - wz * ry, b1 = vy + wz * rx - wx * rz, b2 = vz + wx * ry - wy * rx;
        replay(e, b0, b1, b2);
        s.sphere_vx(ia) = b0[0], s.sphere_vx(ib) = b0[1];
        s.sphere_vy(ia) = b1[0], s.sphere_vy(ib) = b1[1];
        s.sphere_vz(ia) = b2[0], s.sphere_vz(ib) = b2[1];
        const double2 x = double2{s.sphere_x(ia), s.sphere_x(ib)} + b0 * dt;
        const double2 y = double2{s.sphere_y(ia), s.sphere_y(ib)} + b1 * dt;
        const double2 z = double2{s.sphere_z(ia), s.sphere_z(ib)} + b2 * dt;
        s.sphere_x(ia) = x[0], s.sphere_x(ib) = x[1];
        s.sphere_y(ia) = y[0], s.sphere_y(ib) = y[1];
        s.sphere_z(ia) = z[0], s.sphere_z(ib) = z[1];
        for (const std::int32_t is : {ia, ib}) {
          s.sphere_wx(is) = wx;
          s.sphere_wy(is) = wy;
          s.sphere_wz(is) = wz;
        }
      }
    }
    for (; j <= nmem; ++j) {
      const std::int32_t is = c.clump_member(icl, j);
      const double rx = s.sphere_x(is) - hx;
      const double ry = s.sphere_y(is) - hy;
      const double rz = s.sphere_z(is) - hz;
      double b0 = vx + wy * rz - wz * ry, b1 = vy + wz * rx - wx * rz, b2 = vz + wx * ry - wy * rx;
      if (regular) {
        replay(e, b0, b1, b2);
        s.sphere_vx(is) = b0;
        s.sphere_vy(is) = b1;
        s.sphere_vz(is) = b2;
      } else {
        report_singular(m.io);
        platform::pause_run(m.io, "222");
        b0 = s.sphere_vx(is), b1 = s.sphere_vy(is), b2 = s.sphere_vz(is);
      }
      s.sphere_x(is) = s.sphere_x(is) + b0 * dt;
      s.sphere_y(is) = s.sphere_y(is) + b1 * dt;
      s.sphere_z(is) = s.sphere_z(is) + b2 * dt;
      s.sphere_wx(is) = wx;
      s.sphere_wy(is) = wy;
      s.sphere_wz(is) = wz;
    }

    c.clump_fx(icl) = 0.0;
    c.clump_fy(icl) = 0.0;
    c.clump_fz(icl) = 0.0;
    c.clump_mx(icl) = 0.0;
    c.clump_my(icl) = 0.0;
    c.clump_mz(icl) = 0.0;
  }
}
