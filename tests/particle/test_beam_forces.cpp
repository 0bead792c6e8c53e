// Sphere-beam contact forces on small frames built by hand: the Hertz force
// of an element on a sphere at rest, the sliding damping force, the beam
// constants at zero, the reach test, the nodal load records with their cubic
// Hermite weights, the extra particles of the contact points and the torques
// about the clump centres.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "particle/particle.hpp"

namespace {

constexpr double pi = 3.1415927f;
constexpr double rb = 0.003;  // beam radius

// n spheres, sphere i alone in clump i, and elements between node pairs.
struct frame_bed {
  model m;

  frame_bed(std::int32_t n, std::int32_t elements, std::int32_t Cmode) {
    run_parameters& p = m.params;
    p.pi = pi;
    p.Cmode = Cmode;
    p.young_modulus = 1e7;
    p.poisson_ratio = 0.25;
    p.rns = 0.5;
    p.rzs = 0.5;
    p.hertz_damping = 0.1;
    p.dtdem = 1e-6;
    p.mxnb = 4;
    p.maxnb_Wp = 2;
    p.maxnb_w = 4;

    beam_contact& b = m.beams;
    b.n_beam_elem = elements;
    b.beam_radius = rb;
    alloc_beam_pair_arrays(m);
    alloc_beam_element_arrays(m);
    for (auto* a : {&b.beam_rot_a, &b.beam_rot_b, &b.beam_rot_c, &b.beam_rot_d}) a->create(3, 3);
    for (auto* v : {&b.beam_vec_a, &b.probe_local, &b.beam_p1_local, &b.beam_p2_local,
                    &b.beam_vec_e, &b.beam_contact_point, &b.beam_vec_f, &b.beam_vec_g})
      v->create(3);

    m.spheres.np = n;
    m.spheres.sphere_capacity = n;
    alloc_sphere_arrays(m);
    alloc_wall_pair_arrays(m);
    m.clumps.NCL = n;
    m.clumps.max_clump_size = 1;
    alloc_clump_arrays(m);
    for (std::int32_t i = 1; i <= n; ++i) m.spheres.sphere_clump(i) = i;
    alloc_sphere_cell_and_load_arrays(m);

    frame_model& f = m.frame;
    f.element_count = elements;
    f.elem_conn.create(elements, 3, 0);
    for (auto* v : {&f.node_x, &f.node_y, &f.node_z}) v->create(2 * elements, 0.0);
  }

  // Element e from node 2e-1 at p1 to node 2e at p2.
  void element(std::int32_t e, const double p1[3], const double p2[3]) {
    frame_model& f = m.frame;
    f.elem_conn(e, 1) = 2 * e - 1;
    f.elem_conn(e, 2) = 2 * e;
    f.node_x(2 * e - 1) = p1[0], f.node_y(2 * e - 1) = p1[1], f.node_z(2 * e - 1) = p1[2];
    f.node_x(2 * e) = p2[0], f.node_y(2 * e) = p2[1], f.node_z(2 * e) = p2[2];
  }

  void sphere(std::int32_t i, const double c[3], double d) {
    sphere_state& s = m.spheres;
    s.sphere_x(i) = c[0], s.sphere_y(i) = c[1], s.sphere_z(i) = c[2];
    s.sphere_d(i) = d;
    m.clumps.clump_x(i) = c[0], m.clumps.clump_y(i) = c[1], m.clumps.clump_z(i) = c[2];
  }

  std::int32_t pair(std::int32_t e, std::int32_t i) {
    beam_pair_list& l = m.bpairs;
    ++l.n_bpair;
    l.bpair_elem(l.n_bpair) = e;
    l.bpair_sphere(l.n_bpair) = i;
    return l.n_bpair;
  }
};

// The point at fraction t of the way from p1 to p2, moved by `off` along the
// unit vector u (perpendicular to the element).
void point_beside(const double p1[3], const double p2[3], double t, const double u[3], double off,
                  double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = p1[k] + t * (p2[k] - p1[k]) + off * u[k];
}

TEST(BeamHertz, OverlappingSphereAtRestIsPushedAwayFromTheAxis) {
  // Elements of several orientations; the sphere sits beside the element
  // at a quarter of its length, overlapping the cylinder by delta.
  struct orientation_case {
    const char* name;
    double p1[3], p2[3], u[3];
  } cases[] = {
      {"along x", {0.1, 0.2, 0.3}, {0.7, 0.2, 0.3}, {0.0, 0.0, 1.0}},
      {"oblique", {0.0, 0.0, 0.0}, {0.4, 0.4, 0.2}, {1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0.0}},
      {"vertical", {0.2, 0.2, 0.1}, {0.2, 0.2, 0.5}, {0.6, 0.8, 0.0}},
  };
  const double r = 0.005, delta = 1e-4;
  for (const orientation_case& oc : cases) {
    frame_bed b(1, 1, 2);
    b.element(1, oc.p1, oc.p2);
    double c[3];
    point_beside(oc.p1, oc.p2, 0.25, oc.u, rb + r - delta, c);
    b.sphere(1, c, 2 * r);
    b.pair(1, 1);
    sphere_beam_forces(b.m);

    const double F = pi * r * 1e7 * std::pow(delta, 1.5);
    const clump_state& k = b.m.clumps;
    EXPECT_NEAR(k.clump_fx(1), F * oc.u[0], 1e-6 * F) << oc.name;
    EXPECT_NEAR(k.clump_fy(1), F * oc.u[1], 1e-6 * F) << oc.name;
    EXPECT_NEAR(k.clump_fz(1), F * oc.u[2], 1e-6 * F) << oc.name;
    EXPECT_NEAR(b.m.bpairs.bpair_fn(1), F, 1e-6 * F) << oc.name;
    EXPECT_EQ(b.m.bpairs.bpair_ft(1), 0.0) << oc.name;
    // The contact point lies on the cylinder surface under the sphere.
    for (int q = 0; q < 3; ++q)
      EXPECT_NEAR(b.m.beams.beam_contact_point(q + 1),
                  oc.p1[q] + 0.25 * (oc.p2[q] - oc.p1[q]) + rb * oc.u[q], 1e-12)
          << oc.name;
    // At rest the force points through the clump centre: no torque.
    EXPECT_NEAR(k.clump_mx(1), 0.0, 1e-12 * F) << oc.name;
    EXPECT_NEAR(k.clump_my(1), 0.0, 1e-12 * F) << oc.name;
    EXPECT_NEAR(k.clump_mz(1), 0.0, 1e-12 * F) << oc.name;
  }
}

TEST(BeamHertz, SlidingSphereFeelsOnlyTheDampingForceWithoutACoulombLimit) {
  frame_bed b(1, 1, 2);
  const double p1[3] = {0.0, 0.0, 0.0}, p2[3] = {1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
  b.element(1, p1, p2);
  const double r = 0.005, delta = 1e-4;
  double c[3];
  point_beside(p1, p2, 0.5, up, rb + r - delta, c);
  b.sphere(1, c, 2 * r);
  b.m.spheres.sphere_vx(1) = 40.0;  // fast enough to exceed any friction limit
  b.m.spheres.sphere_vz(1) = -0.01;
  b.pair(1, 1);
  sphere_beam_forces(b.m);

  const double kn = pi * r * 1e7;
  const double cn = 1.5 * 0.1 * std::sqrt(delta) * kn;
  const double fn = kn * delta * std::sqrt(delta);
  const beam_pair_list& l = b.m.bpairs;
  EXPECT_NEAR(l.bpair_vn(1), 0.01, 1e-15);
  EXPECT_NEAR(l.bpair_vt(1), 40.0, 1e-12);
  EXPECT_EQ(l.bpair_us_x(1), 0.0);  // no shear modulus: the spring stays unloaded
  EXPECT_EQ(l.bpair_ft(1), 0.0);
  // Force on the sphere: -(fn + cn vn) n with n = -z, and -rzs cn vt.
  EXPECT_NEAR(b.m.clumps.clump_fx(1), -0.5 * cn * 40.0, 1e-9 * cn);
  EXPECT_GT(0.5 * cn * 40.0, 0.15 * fn);  // beyond the element's friction
  EXPECT_NEAR(b.m.clumps.clump_fz(1), fn + cn * 0.01, 1e-9 * fn);
  // The tangential force acts at the contact point, r below the centre.
  EXPECT_NEAR(b.m.clumps.clump_my(1), -(r - delta) * b.m.clumps.clump_fx(1), 1e-9 * cn);
}

TEST(BeamConstantsZero, LinearModelExertsNothingButWritesEveryRecord) {
  frame_bed b(2, 1, 1);
  const double p1[3] = {0.0, 0.0, 0.0}, p2[3] = {1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
  b.element(1, p1, p2);
  const double r = 0.005;
  double c[3];
  point_beside(p1, p2, 0.3, up, rb + r - 1e-4, c);  // overlapping
  b.sphere(1, c, 2 * r);
  point_beside(p1, p2, 0.6, up, rb + 1.1 * r, c);  // in reach, not touching
  b.sphere(2, c, 2 * r);
  b.m.spheres.sphere_vz(1) = -1.0;
  b.pair(1, 1);
  b.pair(1, 2);
  sphere_beam_forces(b.m);

  EXPECT_EQ(b.m.loads.n_load_rec, 2);
  for (std::int32_t k = 1; k <= 2; ++k) {
    EXPECT_EQ(b.m.loads.load_elem(k), 1);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(b.m.loads.load_nodal(i, j, k), 0.0);
    EXPECT_EQ(b.m.clumps.clump_fz(k), 0.0);
    EXPECT_EQ(b.m.bpairs.bpair_fn(k), 0.0);
  }
  EXPECT_NEAR(b.m.bpairs.bpair_vn(1), 1.0, 1e-15);
}

TEST(NodalLoads, HermiteWeightsShareTheForceBetweenTheEndNodes) {
  // Weights of end node 1 and 2 at a fraction t of the element from node 1.
  struct weight_case {
    double t, w1, w2;
  } cases[] = {{0.0, 1.0, 0.0}, {0.5, 0.5, 0.5}, {0.25, 27.0 / 32.0, 5.0 / 32.0}, {1.0, 0.0, 1.0}};
  const double p1[3] = {0.0, 0.0, 0.0}, p2[3] = {1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
  for (const weight_case& wc : cases) {
    frame_bed b(1, 1, 2);
    b.element(1, p1, p2);
    const double r = 0.005;
    double c[3];
    point_beside(p1, p2, wc.t, up, rb + r - 1e-4, c);
    b.sphere(1, c, 2 * r);
    b.pair(1, 1);
    sphere_beam_forces(b.m);
    ASSERT_EQ(b.m.loads.n_load_rec, 1);
    EXPECT_EQ(b.m.loads.load_elem(1), 1);
    const double F[3] = {-b.m.clumps.clump_fx(1), -b.m.clumps.clump_fy(1), -b.m.clumps.clump_fz(1)};
    ASSERT_LT(F[2], 0.0);  // the sphere presses the element down
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(b.m.loads.load_nodal(i, 1, 1), wc.w1 * F[i - 1], 1e-12 * std::fabs(F[2]))
          << "t = " << wc.t;
      EXPECT_NEAR(b.m.loads.load_nodal(i, 2, 1), wc.w2 * F[i - 1], 1e-12 * std::fabs(F[2]))
          << "t = " << wc.t;
    }
  }
}

TEST(Reach, PairOutOfReachForgetsItsHistoryAndWritesNoRecord) {
  frame_bed b(1, 1, 2);
  const double p1[3] = {0.0, 0.0, 0.0}, p2[3] = {1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
  b.element(1, p1, p2);
  const double r = 0.005;
  double c[3];
  point_beside(p1, p2, 0.5, up, rb + 1.21 * r, c);
  b.sphere(1, c, 2 * r);
  const std::int32_t a = b.pair(1, 1);
  beam_pair_list& l = b.m.bpairs;
  l.bpair_fn(a) = l.bpair_ft(a) = l.bpair_vn(a) = l.bpair_vt(a) = 1.0;
  l.bpair_us_x(a) = l.bpair_us_y(a) = l.bpair_us_z(a) = 1.0;
  // A previous step's records are cleared over the whole extent.
  b.m.loads.n_load_rec = 1;
  b.m.loads.load_elem.fill(7);
  b.m.loads.load_nodal.fill(5.0);
  sphere_beam_forces(b.m);

  for (double v : {l.bpair_fn(a), l.bpair_ft(a), l.bpair_vn(a), l.bpair_vt(a), l.bpair_us_x(a),
                   l.bpair_us_y(a), l.bpair_us_z(a), b.m.clumps.clump_fz(1)})
    EXPECT_EQ(v, 0.0);
  EXPECT_EQ(b.m.loads.n_load_rec, 0);
  const nodal_loads& ld = b.m.loads;
  for (std::int64_t k = 1; k <= ld.load_elem.size(); ++k) {
    EXPECT_EQ(ld.load_elem(k), 0);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) EXPECT_EQ(ld.load_nodal(i, j, k), 0.0);
  }
}

TEST(ExtraParticles, EveryListedPairStoresItsContactPointAfterTheSpheres) {
  frame_bed b(3, 2, 2);
  const double p1[3] = {0.0, 0.0, 0.0}, p2[3] = {1.0, 0.0, 0.0};
  const double q1[3] = {0.0, 0.5, 0.0}, q2[3] = {0.0, 0.5, 1.0};
  const double up[3] = {0.0, 0.0, 1.0}, side[3] = {1.0, 0.0, 0.0};
  b.element(1, p1, p2);
  b.element(2, q1, q2);
  const double r = 0.005;
  double c[3];
  point_beside(p1, p2, 0.5, up, rb + r - 1e-4, c);
  b.sphere(1, c, 2 * r);
  point_beside(q1, q2, 0.5, side, rb + 2 * r, c);  // out of reach
  b.sphere(2, c, 2 * r);
  point_beside(q1, q2, 0.75, side, rb + r, c);
  b.sphere(3, c, 2 * r);
  b.pair(1, 1);
  b.pair(2, 2);
  b.pair(2, 3);
  sphere_beam_forces(b.m);

  const beam_contact& bc = b.m.beams;
  const std::int32_t np = 3;
  const std::int32_t spheres[3] = {1, 2, 3};
  const double expect[3][3] = {{0.5, 0.0, rb}, {rb, 0.5, 0.5}, {rb, 0.5, 0.75}};
  for (std::int32_t a = 1; a <= 3; ++a) {
    EXPECT_EQ(bc.bcontact_sphere(a), spheres[a - 1]);
    EXPECT_EQ(bc.bcontact_id(a), np + a);
    EXPECT_NEAR(bc.bcontact_x(np + a), expect[a - 1][0], 1e-12) << "pair " << a;
    EXPECT_NEAR(bc.bcontact_y(np + a), expect[a - 1][1], 1e-12) << "pair " << a;
    EXPECT_NEAR(bc.bcontact_z(np + a), expect[a - 1][2], 1e-12) << "pair " << a;
  }
  // Two pairs in reach, in list order; the one out of reach has no record.
  EXPECT_EQ(b.m.loads.n_load_rec, 2);
  EXPECT_EQ(b.m.loads.load_elem(1), 1);
  EXPECT_EQ(b.m.loads.load_elem(2), 2);
}

TEST(BeamTorque, ForceOffTheClumpCentreTurnsTheClump) {
  frame_bed b(1, 1, 2);
  const double p1[3] = {0.0, 0.0, 0.0}, p2[3] = {1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
  b.element(1, p1, p2);
  const double r = 0.005;
  double c[3];
  point_beside(p1, p2, 0.5, up, rb + r - 1e-4, c);
  b.sphere(1, c, 2 * r);
  b.m.clumps.clump_x(1) = 0.45;  // the clump centre lies 0.05 m behind the sphere
  b.m.clumps.clump_y(1) = 0.02;
  b.pair(1, 1);
  sphere_beam_forces(b.m);
  const clump_state& k = b.m.clumps;
  const double fz = k.clump_fz(1);
  ASSERT_GT(fz, 0.0);
  // r = contact point - centre = (0.05, -0.02, rb - cz), F = (0, 0, fz).
  EXPECT_NEAR(k.clump_mx(1), -0.02 * fz, 1e-12 * fz);
  EXPECT_NEAR(k.clump_my(1), -0.05 * fz, 1e-12 * fz);
  EXPECT_NEAR(k.clump_mz(1), 0.0, 1e-15 * fz);
}

TEST(BeamTables, ConstantsAndLoadWeightsInTheirWrittenOrder) {
  // An element along x, so that element and world axes agree exactly, and a
  // sphere above it at an axial position that is not binary-round. With the
  // normal along -z and binary-exact speeds the contact law adds no rounding
  // of its own: fn is the elastic force, the spring force after one step is
  // kt * vt * dt, and the damping enters as cn * vn and cs * vt. Beam
  // constants that are 0 in the programs are given values here so that the
  // linear table is seen; a changed literal or operand order shows in the
  // last bits.
  for (std::int32_t Cmode : {1, 2}) {
    for (int g = 0; g < 8; ++g) {
      SCOPED_TRACE("Cmode " + std::to_string(Cmode) + ", geometry " + std::to_string(g));
      frame_bed b(1, 1, Cmode);
      run_parameters& p = b.m.params;
      p.young_modulus = 2.13456789123e7 + 1.7e6 * g;
      p.poisson_ratio = 0.27;
      p.rns = 0.6;
      p.rzs = 0.45;
      p.hertz_damping = 0.137;
      p.dtdem = 1.7e-6;
      beam_contact& bc = b.m.beams;
      bc.beam_mat_a = 3.1234567e7 + 1.1e6 * g;
      bc.beam_mat_b = 2537.3 + 3.7 * g;
      bc.beam_mat_c = 1.2345678e7 + 0.9e6 * g;
      const double p1[3] = {0.25, 0.5, 0.25}, p2[3] = {0.75, 0.5, 0.25};
      b.element(1, p1, p2);
      const double D = 0.0093 + 0.0006 * g, r = 0.5 * D;
      const double xs = 0.3712 + 0.0231 * g, zs = 0.25 + (rb + 0.8 * r);
      const double centre[3] = {xs, 0.5, zs};
      b.sphere(1, centre, D);
      b.m.spheres.sphere_vx(1) = 0.1875;  // sliding along the element
      b.m.spheres.sphere_vz(1) = -0.25;   // approaching it
      b.pair(1, 1);
      sphere_beam_forces(b.m);

      // Contact point on the cylinder straight below the centre.
      const double rho = zs - 0.25;
      const double f = (rho - rb) / rho;
      const double cz = zs + (0.25 - zs) * f;
      const double delta = std::max(0.0, r - (zs - cz));
      const double E = p.young_modulus, nu = p.poisson_ratio;
      double kn, kt, cn, fn;
      if (Cmode == 1) {
        kn = pi * r * bc.beam_mat_a;
        kt = p.rns * kn;
        const double mb = 1.3333334f * pi * (r * r * r) * bc.beam_mat_b;
        const double e = 0.9f;  // restitution of every element
        const double L = std::log(e);
        const double zeta = -L / std::sqrt(L * L + pi * pi);
        cn = 2.0 * zeta * std::sqrt(kn * mb);
        fn = kn * delta;
      } else {
        kn = pi * r * E;
        kt = bc.beam_mat_c / (2.0 - nu) * 5.3333335f * std::sqrt(delta * r);
        cn = 1.5 * p.hertz_damping * std::sqrt(delta) * kn;
        fn = kn * delta * std::sqrt(delta);
      }
      const double cs = p.rzs * cn;
      const double T = kt * 0.1875 * p.dtdem;  // the spring sticks
      const double Fx = T + cs * 0.1875, Fz = -(fn + cn * 0.25);  // on the element
      const beam_pair_list& l = b.m.bpairs;
      EXPECT_EQ(b.m.beams.beam_contact_point(3), cz);
      EXPECT_EQ(l.bpair_fn(1), fn);
      EXPECT_EQ(l.bpair_ft(1), T);
      EXPECT_EQ(l.bpair_us_x(1), T);
      EXPECT_EQ(l.bpair_vn(1), 0.25);
      EXPECT_EQ(l.bpair_vt(1), 0.1875);
      EXPECT_EQ(b.m.clumps.clump_fx(1), -Fx);
      EXPECT_EQ(b.m.clumps.clump_fz(1), -Fz);

      // End shears of the clamped element under the point load.
      const double a1 = std::fabs(xs - 0.25), b1 = std::fabs(xs - 0.75), L3 = 0.5 * 0.5 * 0.5;
      ASSERT_EQ(b.m.loads.n_load_rec, 1);
      EXPECT_EQ(b.m.loads.load_nodal(1, 1, 1), Fx * (b1 * b1) * (3.0 * a1 + b1) / L3);
      EXPECT_EQ(b.m.loads.load_nodal(1, 2, 1), Fx * (a1 * a1) * (a1 + 3.0 * b1) / L3);
      EXPECT_EQ(b.m.loads.load_nodal(3, 1, 1), Fz * (b1 * b1) * (3.0 * a1 + b1) / L3);
      EXPECT_EQ(b.m.loads.load_nodal(3, 2, 1), Fz * (a1 * a1) * (a1 + 3.0 * b1) / L3);
    }
  }
}

TEST(EmptyList, OnlyClearsTheRecords) {
  frame_bed b(1, 0, 2);
  b.m.loads.n_load_rec = 3;
  b.m.loads.load_nodal.fill(1.0);
  sphere_beam_forces(b.m);
  EXPECT_EQ(b.m.loads.n_load_rec, 0);
  EXPECT_EQ(b.m.loads.load_nodal(3, 2, 1), 0.0);
  EXPECT_EQ(b.m.clumps.clump_fz(1), 0.0);
}

}  // namespace
