// Sphere-sphere and sphere-wall contact forces on small beds built by hand:
// rebounds with the restitution coefficient, momentum conservation, Hertz
// forces, exact touch, separation, the contact points of the track-box walls,
// the wall records and sums, torques about the clump centres, the sphere
// materials and the damping ratios left in the run parameters.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "particle/contact_law.hpp"
#include "particle/particle.hpp"

namespace {

constexpr double pi = 3.1415927f;

// A bed of n spheres, sphere i alone in clump i, in the track box.
struct bed {
  model m;

  explicit bed(std::int32_t n, std::int32_t Cmode = 1) {
    run_parameters& p = m.params;
    p.pi = pi;
    p.Cmode = Cmode;
    p.rho = 2600.0;
    p.rho2 = 2600.0;
    p.young_modulus = 1e7;
    p.young_modulus_2 = 1e7;
    p.poisson_ratio = 0.25;
    p.rns = 0.5;
    p.rzs = 0.5;
    p.eps = 0.5;
    p.amu = 0.5;
    p.hertz_damping = 0.1;
    p.dtdem = 1e-6;
    p.mxnb = 8;
    p.maxnb_Wp = 4;

    m.spheres.np = n;
    m.spheres.sphere_capacity = n;
    alloc_sphere_arrays(m);
    alloc_wall_pair_arrays(m);
    m.clumps.NCL = n;
    m.clumps.max_clump_size = 1;
    alloc_clump_arrays(m);
    for (std::int32_t i = 1; i <= n; ++i) {
      m.spheres.sphere_clump(i) = i;
      m.clumps.clump_member(i, 1) = i;
    }

    wall_set& w = m.walls;
    w.Nwall = 11;
    alloc_wall_arrays(m);
    w.NP3 = 6;
    alloc_wall_points(m);
    // Floor at z = 0, top at Z2 = 0.8, side walls y = 0 and y = 0.6, end
    // walls x = X5 = 0.02 and x = X2 = 0.3 (split at Z5 = 0.4), upper walls
    // at X3 = 0.05 from Z3 = 0.9, lid Z4 = 1.0.
    const double X[7] = {0, 0.0, 0.3, 0.05, 0.3, 0.02, 0.3};
    const double Y[7] = {0, 0.0, 0.6, 0.0, 0.6, 0.0, 0.0};
    const double Z[7] = {0, 0.0, 0.8, 0.9, 1.0, 0.4, 0.0};
    for (int k = 1; k <= 6; ++k) {
      w.xpoint(k) = X[k];
      w.ypoint(k) = Y[k];
      w.zpoint(k) = Z[k];
    }
    w.box_dx = 0.1;
    for (int k = 1; k <= 11; ++k) {
      w.wall_mu(k) = 0.3;
      w.wall_eps(k) = 0.5;
    }
    for (vec1<double>* a : {&w.walla_fx, &w.walla_fy, &w.walla_fz, &w.walla_x, &w.walla_y,
                            &w.walla_z, &w.wallb_fx, &w.wallb_fy, &w.wallb_fz, &w.wallb_x,
                            &w.wallb_y, &w.wallb_z})
      a->create(n, 0.0);
  }

  // Places sphere i with its clump centre at the sphere centre.
  void sphere(std::int32_t i, double x, double y, double z, double d) {
    sphere_state& s = m.spheres;
    s.sphere_x(i) = x;
    s.sphere_y(i) = y;
    s.sphere_z(i) = z;
    s.sphere_d(i) = d;
    const std::int32_t k = s.sphere_clump(i);
    if (k != 0) {
      m.clumps.clump_x(k) = x;
      m.clumps.clump_y(k) = y;
      m.clumps.clump_z(k) = z;
    }
  }

  std::int32_t pair(std::int32_t i, std::int32_t j) {
    sphere_pair_list& l = m.pairs;
    ++l.n_pair;
    l.pair_i(l.n_pair) = i;
    l.pair_j(l.n_pair) = j;
    return l.n_pair;
  }

  std::int32_t wall_pair(std::int32_t i, std::int32_t wall) {
    wall_pair_list& l = m.wpairs;
    ++l.n_wpair;
    l.wpair_sphere(l.n_wpair) = i;
    l.wpair_wall(l.n_wpair) = wall;
    return l.n_wpair;
  }

  void clear_clump_sums() {
    clump_state& c = m.clumps;
    for (auto* a : {&c.clump_fx, &c.clump_fy, &c.clump_fz, &c.clump_mx, &c.clump_my, &c.clump_mz})
      a->fill(0.0);
  }

  // One explicit step of free spheres of mass `mass`: velocity from the
  // clump force, then position from the new velocity.
  void move(double mass) {
    sphere_state& s = m.spheres;
    const double dt = m.params.dtdem;
    for (std::int32_t i = 1; i <= s.np; ++i) {
      const std::int32_t k = s.sphere_clump(i);
      s.sphere_vx(i) += m.clumps.clump_fx(k) / mass * dt;
      s.sphere_vy(i) += m.clumps.clump_fy(k) / mass * dt;
      s.sphere_vz(i) += m.clumps.clump_fz(k) / mass * dt;
      sphere(i, s.sphere_x(i) + s.sphere_vx(i) * dt, s.sphere_y(i) + s.sphere_vy(i) * dt,
             s.sphere_z(i) + s.sphere_vz(i) * dt, s.sphere_d(i));
    }
    clear_clump_sums();
  }
};

double sphere_mass(double rho, double R) { return 1.3333334f * pi * rho * (R * R * R); }

// Restitution of a linear spring-dashpot of damping ratio z.
double rebound_of(double z) { return std::exp(-pi * z / std::sqrt(1.0 - z * z)); }

TEST(WallRebound, SphereDroppedOnTheFloorReboundsWithTheWallsRestitution) {
  for (double e : {0.9, 0.5, 0.2}) {
    bed b(1);
    const double R = 0.005, v0 = 0.5;
    b.m.params.dtdem = 1e-7;
    b.m.walls.wall_eps(5) = e;
    b.m.walls.wall_mu(5) = 0.0;
    b.sphere(1, 0.1, 0.2, R + 1e-6, 2 * R);
    b.m.spheres.sphere_vz(1) = -v0;
    b.wall_pair(1, 5);
    bool touched = false;
    for (int step = 0; step < 20000; ++step) {
      sphere_wall_forces(b.m);
      touched = touched || b.m.walls.n_wall_contact > 0;
      if (touched && b.m.walls.n_wall_contact == 0) break;
      b.move(sphere_mass(b.m.params.rho, R));
    }
    ASSERT_TRUE(touched);
    EXPECT_EQ(b.m.walls.n_wall_contact, 0) << "still in contact, e = " << e;
    EXPECT_NEAR(b.m.spheres.sphere_vz(1) / v0, e, 1e-3) << "e = " << e;
    EXPECT_EQ(b.m.spheres.sphere_vx(1), 0.0);
  }
}

TEST(WallRebound, PlasticWallDampsCriticallyAndTheSphereComesToRest) {
  // A wall of restitution 0 (every wall but 1 and 6 in a deck) takes the
  // limit of the damping ratio, critical damping.
  bed b(1);
  const double R = 0.005, v0 = 0.5;
  b.m.params.dtdem = 1e-7;
  b.m.walls.wall_eps(5) = 0.0;
  b.sphere(1, 0.1, 0.2, R, 2 * R);
  b.m.spheres.sphere_vz(1) = -v0;
  b.wall_pair(1, 5);

  sphere_wall_forces(b.m);
  const double kn = 1e7 * pi * R, mass = sphere_mass(2600.0, R);
  EXPECT_NEAR(b.m.walls.wcontact_fn(1), 2.0 * std::sqrt(kn * mass) * v0, 1e-12);
  for (int step = 0; step < 40000; ++step) {
    b.move(mass);
    sphere_wall_forces(b.m);
  }
  EXPECT_TRUE(std::isfinite(b.m.spheres.sphere_vz(1)));
  EXPECT_LT(std::fabs(b.m.spheres.sphere_vz(1)), 1e-3 * v0);
}

TEST(HeadOn, EqualSpheresConserveMomentumAndReboundAsTheirDampingGives) {
  // The pair mass of the damping is half the sum of the two sphere masses at
  // density rho2. With rho2 = rho / 2 it is the reduced mass of the pair and
  // the rebound is eps itself; with rho2 = rho the damping ratio of the
  // relative motion is sqrt(2) times the nominal one.
  const double eps = 0.5;
  const double z = restitution_damping_ratio(eps, pi);
  struct head_on_case {
    double rho2_over_rho, rebound;
  } cases[] = {{0.5, eps}, {1.0, rebound_of(std::sqrt(2.0) * z)}};
  for (const head_on_case& hc : cases) {
    bed b(2);
    const double R = 0.005, v0 = 0.25;
    b.m.params.dtdem = 1e-7;
    b.m.params.eps = eps;
    b.m.params.rho2 = hc.rho2_over_rho * b.m.params.rho;
    b.sphere(1, 0.1, 0.2, 0.3, 2 * R);
    b.sphere(2, 0.1 + 2 * R + 1e-6, 0.2, 0.3, 2 * R);
    b.m.spheres.sphere_vx(1) = v0;
    b.m.spheres.sphere_vx(2) = -v0;
    b.pair(1, 2);
    const double mass = sphere_mass(b.m.params.rho, R);
    bool touched = false;
    for (int step = 0; step < 20000; ++step) {
      sphere_sphere_forces(b.m);
      const bool in_contact = b.m.pairs.pair_fn(1) > 0.0;
      touched = touched || in_contact;
      if (touched && !in_contact) break;
      b.move(mass);
      const double p = mass * (b.m.spheres.sphere_vx(1) + b.m.spheres.sphere_vx(2));
      ASSERT_LT(std::fabs(p), 1e-14 * mass * v0);
    }
    ASSERT_TRUE(touched);
    const double rel = b.m.spheres.sphere_vx(2) - b.m.spheres.sphere_vx(1);
    EXPECT_NEAR(rel / (2 * v0), hc.rebound, 1e-3) << "rho2/rho = " << hc.rho2_over_rho;
  }
}

TEST(Hertz, SpheresAtRestFeelTheHertzForceOfTheirEffectiveModulus) {
  bed b(2, 2);
  b.m.params.young_modulus = 2e7;  // sphere 1 (numbering offset 1)
  b.m.params.young_modulus_2 = 6e7;
  b.m.params.sphere_offset_a = 1;
  const double R1 = 0.004, R2 = 0.006, delta = 2e-4;
  b.sphere(1, 0.1, 0.2, 0.3, 2 * R1);
  b.sphere(2, 0.1, 0.2 + R1 + R2 - delta, 0.3, 2 * R2);
  b.pair(1, 2);
  sphere_sphere_forces(b.m);

  const double nu = 0.25;
  EXPECT_EQ(b.m.spheres.sphere_E(1), 2e7);
  EXPECT_EQ(b.m.spheres.sphere_E(2), 6e7);
  EXPECT_DOUBLE_EQ(b.m.spheres.sphere_G(1), 2e7 / (2 * (1 + nu)));
  EXPECT_DOUBLE_EQ(b.m.spheres.sphere_G(2), 6e7 / (2 * (1 + nu)));
  const double Eeff = 1.0 / ((1 - nu * nu) / 2e7 + (1 - nu * nu) / 6e7);
  const double Rs = R1 * R2 / (R1 + R2);
  const double F = 4.0 / 3.0 * Eeff * std::sqrt(Rs) * std::pow(delta, 1.5);
  EXPECT_NEAR(b.m.clumps.clump_fy(2), F, 1e-6 * F);
  EXPECT_NEAR(b.m.clumps.clump_fy(1), -F, 1e-6 * F);
  EXPECT_EQ(b.m.clumps.clump_fx(2), 0.0);
  EXPECT_DOUBLE_EQ(b.m.pairs.pair_fn(1), b.m.clumps.clump_fy(2));

  // A sphere on a wall of its own material: half the modulus.
  bed w(1, 2);
  w.sphere(1, 0.1, 0.2, R1 - delta, 2 * R1);
  w.wall_pair(1, 5);
  sphere_wall_forces(w.m);
  const double Fw = 4.0 / 3.0 * (1e7 / (2 * (1 - nu * nu))) * std::sqrt(R1) * std::pow(delta, 1.5);
  EXPECT_NEAR(w.m.clumps.clump_fz(1), Fw, 1e-6 * Fw);
  EXPECT_DOUBLE_EQ(w.m.walls.wall_fz(5), -w.m.clumps.clump_fz(1));
}

TEST(ExactTouch, LinearPairIsDampedAndItsSpringSlidesToZero) {
  bed b(2, 1);
  b.sphere(1, 0.0, 0.0, 0.0, 1.0);
  b.sphere(2, 1.0, 0.0, 0.0, 1.0);  // (Ri + Rj)^2 = |d|^2 exactly
  b.m.spheres.sphere_vx(1) = 0.5;
  b.m.spheres.sphere_vy(1) = 0.25;
  const std::int32_t a = b.pair(1, 2);
  b.m.pairs.pair_fn(a) = 1.0;
  b.m.pairs.pair_us_y(a) = 1e-3;
  sphere_sphere_forces(b.m);

  const double kn = pi * 1e7 * 1e7 * 0.25 / 2e7;
  const double mass = 0.5 * pi * (4.0 * 2600.0 / 3.0) * 0.25;
  const double cn = 2.0 * restitution_damping_ratio(0.5, pi) * std::sqrt(kn * mass);
  EXPECT_EQ(b.m.pairs.pair_fn(a), 0.0);
  EXPECT_EQ(b.m.pairs.pair_ft(a), 0.0);
  EXPECT_EQ(b.m.pairs.pair_us_y(a), 0.0);
  EXPECT_NEAR(b.m.clumps.clump_fx(2), cn * 0.5, 1e-12 * cn);
  EXPECT_EQ(b.m.clumps.clump_fy(2), 0.0);
}

TEST(ExactTouch, HertzPairSticksWithoutForceWhileTheSpringGrows) {
  bed b(2, 2);
  b.sphere(1, 0.0, 0.0, 0.0, 1.0);
  b.sphere(2, 0.0, 0.0, 1.0, 1.0);
  b.m.spheres.sphere_vx(1) = 0.5;
  const std::int32_t a = b.pair(1, 2);
  b.m.pairs.pair_us_x(a) = 1e-3;
  sphere_sphere_forces(b.m);
  EXPECT_EQ(b.m.pairs.pair_us_x(a), 1e-3 + 0.5 * b.m.params.dtdem);
  EXPECT_EQ(b.m.pairs.pair_ft(a), 0.0);
  EXPECT_EQ(b.m.clumps.clump_fx(2), 0.0);
  EXPECT_EQ(b.m.clumps.clump_fz(2), 0.0);
}

TEST(Separation, PairApartForgetsItsHistoryAndExertsNothing) {
  bed b(2, 1);
  b.sphere(1, 0.0, 0.0, 0.0, 0.01);
  b.sphere(2, 0.0101, 0.0, 0.0, 0.01);
  const std::int32_t a = b.pair(1, 2);
  sphere_pair_list& l = b.m.pairs;
  l.pair_fn(a) = 3.0;
  l.pair_ft(a) = 1.0;
  l.pair_us_x(a) = l.pair_us_y(a) = l.pair_us_z(a) = 1e-5;
  b.m.params.zn = 7.0;
  sphere_sphere_forces(b.m);
  for (double v : {l.pair_fn(a), l.pair_ft(a), l.pair_us_x(a), l.pair_us_y(a), l.pair_us_z(a),
                   b.m.clumps.clump_fx(1), b.m.clumps.clump_fx(2)})
    EXPECT_EQ(v, 0.0);
  EXPECT_EQ(b.m.params.zn, 7.0);  // nothing evaluated, nothing stored
}

TEST(Separation, FastSeparatingLinearContactPulls) {
  bed b(2, 1);
  const double R = 0.005;
  b.sphere(1, 0.0, 0.0, 0.0, 2 * R);
  b.sphere(2, 2 * R - 1e-7, 0.0, 0.0, 2 * R);
  b.m.spheres.sphere_vx(2) = 2.0;
  b.pair(1, 2);
  sphere_sphere_forces(b.m);
  EXPECT_GT(b.m.pairs.pair_fn(1), 0.0);
  EXPECT_LT(b.m.clumps.clump_fx(2), 0.0);  // sphere 2 is held back
  EXPECT_EQ(b.m.clumps.clump_fx(1), -b.m.clumps.clump_fx(2));
}

TEST(DampingParameters, LinearModelLeavesItsDampingRatiosInTheRunParameters) {
  for (std::int32_t Cmode : {1, 2}) {
    bed b(2, Cmode);
    b.m.params.eps = 0.3;
    b.m.params.rzs = 0.25;
    b.m.params.zn = 7.0;
    b.m.params.zs = 0.0;
    b.sphere(1, 0.0, 0.0, 0.0, 0.01);
    b.sphere(2, 0.0099, 0.0, 0.0, 0.01);
    b.pair(1, 2);
    sphere_sphere_forces(b.m);
    const double z = -std::log(0.3) / std::sqrt(std::log(0.3) * std::log(0.3) + pi * pi);
    EXPECT_EQ(b.m.params.zn, Cmode == 1 ? z : 7.0);
    EXPECT_EQ(b.m.params.zs, Cmode == 1 ? z * 0.25 : 0.0);
  }
}

TEST(Torques, ForceActsAtTheDiameterRatioPointAndTurnsBothClumps) {
  // Unequal spheres along y, sphere 1 moving along z: the tangential force
  // acts at the point dividing the centre line in the ratio of diameters.
  bed b(2, 1);
  const double D1 = 0.02, D2 = 0.04, dist = 0.029;
  b.sphere(1, 0.0, 0.0, 0.0, D1);
  b.sphere(2, 0.0, dist, 0.0, D2);
  b.m.spheres.sphere_vz(1) = 0.1;
  b.pair(1, 2);
  sphere_sphere_forces(b.m);
  const clump_state& c = b.m.clumps;
  const double cy = dist * D1 / (D1 + D2);
  ASSERT_NE(c.clump_fz(1), 0.0);
  EXPECT_EQ(c.clump_fz(2), -c.clump_fz(1));
  // Torque about the clump centre r x F with r = (0, cy - y_centre, 0).
  EXPECT_NEAR(c.clump_mx(1), cy * c.clump_fz(1), 1e-12 * std::fabs(c.clump_mx(1)));
  EXPECT_NEAR(c.clump_mx(2), (cy - dist) * c.clump_fz(2), 1e-12 * std::fabs(c.clump_mx(2)));
  EXPECT_EQ(c.clump_my(1), 0.0);

  // A clump centre off the sphere: the floor force at (x, y, 0) turns it.
  bed w(1, 1);
  w.sphere(1, 0.1, 0.2, 0.004, 0.01);
  w.m.clumps.clump_x(1) = 0.05;
  w.m.clumps.clump_z(1) = 0.1;
  w.wall_pair(1, 5);
  sphere_wall_forces(w.m);
  const double fz = w.m.clumps.clump_fz(1);
  ASSERT_GT(fz, 0.0);
  // r = (0.05, 0, -0.1), F = (0, 0, fz): r x F = (0, -0.05 fz, 0).
  EXPECT_NEAR(w.m.clumps.clump_my(1), -(0.1 - 0.05) * fz, 1e-15 * fz);
  EXPECT_EQ(w.m.clumps.clump_mx(1), 0.0);
}

TEST(NoClump, SpheresBelowTheNumberingOffsetPassNoForceOnButTheirPartnersDo) {
  bed b(2, 1);
  b.m.params.sphere_offset_a = 1;
  b.m.params.young_modulus = 3e7;
  b.m.spheres.sphere_clump(1) = 0;  // no clump
  b.m.spheres.sphere_clump(2) = 1;
  b.sphere(1, 0.0, 0.0, 0.004, 0.01);
  b.sphere(2, 0.0099, 0.0, 0.004, 0.01);
  b.pair(1, 2);
  b.wall_pair(1, 5);
  sphere_sphere_forces(b.m);
  EXPECT_GT(b.m.clumps.clump_fx(1), 0.0);  // clump 1 holds sphere 2
  EXPECT_EQ(b.m.clumps.clump_fx(2), 0.0);
  sphere_wall_forces(b.m);
  EXPECT_EQ(b.m.walls.n_wall_contact, 1);
  EXPECT_LT(b.m.walls.wall_fz(5), 0.0);  // the wall still feels sphere 1
  EXPECT_EQ(b.m.spheres.sphere_E(1), 3e7);
  EXPECT_EQ(b.m.spheres.sphere_E(2), 1e7);
}

TEST(WallGeometry, ContactPointOnEveryWallOfTheTrackBox) {
  struct point_case {
    std::int32_t wall;
    double x, y, z;     // sphere centre (radius 0.01)
    double cx, cy, cz;  // contact point
  } cases[] = {
      {1, 0.1, 0.005, 0.5, 0.1, 0.0, 0.5},
      {1, 0.1, 0.005, 0.805, 0.1, 0.0, 0.8},  // above the wall: its top edge
      {2, 0.1, 0.595, 0.3, 0.1, 0.6, 0.3},
      {2, 0.1, 0.595, 0.805, 0.1, 0.6, 0.8},
      {3, 0.025, 0.2, 0.3, 0.02, 0.2, 0.3},
      {3, 0.025, 0.2, 0.805, 0.02, 0.2, 0.8},
      {4, 0.295, 0.2, 0.3, 0.3, 0.2, 0.3},
      {4, 0.295, 0.2, 0.805, 0.3, 0.2, 0.8},
      {5, 0.1, 0.2, 0.005, 0.1, 0.2, 0.0},
      {6, 0.1, 0.2, 0.795, 0.1, 0.2, 0.8},
      {7, 0.1, 0.2, 0.795, 0.1, 0.2, 0.8},
      {8, 0.1, 0.2, 0.895, 0.1, 0.2, 0.9},
      {9, 0.055, 0.2, 0.95, 0.05, 0.2, 0.95},
      {9, 0.055, 0.2, 0.895, 0.05, 0.2, 0.9},  // below the wall: its lower edge
      {10, 0.155, 0.2, 0.95, 0.15, 0.2, 0.95},
      {10, 0.155, 0.2, 0.895, 0.15, 0.2, 0.9},
      {11, 0.1, 0.2, 0.995, 0.1, 0.2, 1.0},
  };
  for (const point_case& pc : cases) {
    bed b(1);
    b.sphere(1, pc.x, pc.y, pc.z, 0.02);
    b.wall_pair(1, pc.wall);
    sphere_wall_forces(b.m);
    const wall_set& w = b.m.walls;
    ASSERT_EQ(w.n_wall_contact, 1) << "wall " << pc.wall;
    EXPECT_NEAR(w.wcontact_x(1), pc.cx, 1e-15) << "wall " << pc.wall;
    EXPECT_NEAR(w.wcontact_y(1), pc.cy, 1e-15) << "wall " << pc.wall;
    EXPECT_NEAR(w.wcontact_z(1), pc.cz, 1e-15) << "wall " << pc.wall;
    EXPECT_EQ(w.wcontact_sphere(1), 1);
    // The force on the wall points from the sphere to the contact point.
    const double nx = pc.cx - pc.x, ny = pc.cy - pc.y, nz = pc.cz - pc.z;
    const double fx = w.wall_fx(pc.wall), fy = w.wall_fy(pc.wall), fz = w.wall_fz(pc.wall);
    EXPECT_NEAR(fx * ny - fy * nx, 0.0, 1e-9) << "wall " << pc.wall;
    EXPECT_NEAR(fy * nz - fz * ny, 0.0, 1e-9) << "wall " << pc.wall;
    EXPECT_GT(fx * nx + fy * ny + fz * nz, 0.0) << "wall " << pc.wall;
    EXPECT_EQ(w.wcontact_fx(1), fx);
    EXPECT_EQ(b.m.clumps.clump_fz(1), -fz);
  }
}

TEST(WallGeometry, InclinedWallFourBelowTheSplitLevel) {
  // Wall 4 below Z5 runs from (X2, Z5) = (0.3, 0.4) down to (X6, Z6) = (0.2, 0).
  bed b(1);
  b.m.walls.xpoint(6) = 0.2;
  const double a = 0.2 - 0.3, bz = 0.4 - 0.0, N = 1.0 / std::sqrt(a * a + bz * bz);
  const double nx = bz * N, nz = a * N;  // unit normal towards the outside
  const double px = 0.25, pz = 0.2;      // a point of the wall
  b.sphere(1, px - 0.008 * nx, 0.2, pz - 0.008 * nz, 0.02);
  b.wall_pair(1, 4);
  sphere_wall_forces(b.m);
  const wall_set& w = b.m.walls;
  ASSERT_EQ(w.n_wall_contact, 1);
  EXPECT_NEAR(w.wcontact_x(1), px, 1e-15);
  EXPECT_NEAR(w.wcontact_y(1), 0.2, 1e-15);
  EXPECT_NEAR(w.wcontact_z(1), pz, 1e-15);
  // Normal force along the wall normal (no slip, no tangential force).
  EXPECT_NEAR(w.wall_fx(4) * nz - w.wall_fz(4) * nx, 0.0, 1e-9 * std::fabs(w.wall_fx(4)));
  EXPECT_GT(w.wall_fx(4), 0.0);
}

TEST(WallRecords, SumsActiveRecordsAndRecordedWallsOfAStep) {
  bed b(3);
  wall_set& w = b.m.walls;
  w.wall_fz.fill(99.0);  // a previous step's sums are replaced
  w.n_wall_contact = 5;
  w.n_walla_contact = 5;
  w.n_wallb_contact = 5;
  b.sphere(1, 0.1, 0.2, 0.004, 0.01);   // on the floor
  b.sphere(2, 0.2, 0.3, 0.0045, 0.01);  // on the floor
  b.sphere(3, 0.026, 0.4, 0.2, 0.01);   // near wall 3, not touching
  b.wall_pair(1, 5);
  b.wall_pair(2, 5);
  b.wall_pair(3, 3);
  b.m.wpairs.wpair_fn(3) = 4.0;
  sphere_wall_forces(b.m);

  ASSERT_EQ(w.n_wall_contact, 2);
  EXPECT_EQ(w.wcontact_sphere(1), 1);
  EXPECT_EQ(w.wcontact_sphere(2), 2);
  EXPECT_EQ(w.wall_fz(5), w.wcontact_fz(1) + w.wcontact_fz(2));
  EXPECT_EQ(w.wall_fz(3), 0.0);
  EXPECT_EQ(w.wall_fz(1), 0.0);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(w.wcontact_fn(k), -w.wcontact_fz(k));  // no slip: all normal
    EXPECT_EQ(w.wcontact_ft(k), 0.0);
    EXPECT_EQ(w.wcontact_z(k), 0.0);
  }
  EXPECT_EQ(b.m.wpairs.wpair_fn(3), 0.0);

  // Recorded wall B (the floor) gets both contacts; recorded wall A (wall 3)
  // its listed pair out of contact, with zero force at the contact point.
  ASSERT_EQ(w.n_wallb_contact, 2);
  EXPECT_EQ(w.wallb_fz(1), w.wcontact_fz(1));
  EXPECT_EQ(w.wallb_fz(2), w.wcontact_fz(2));
  EXPECT_EQ(w.wallb_x(2), 0.2);
  ASSERT_EQ(w.n_walla_contact, 1);
  EXPECT_EQ(w.walla_fx(1), 0.0);
  EXPECT_EQ(w.walla_fy(1), 0.0);
  EXPECT_EQ(w.walla_fz(1), 0.0);
  EXPECT_EQ(w.walla_x(1), 0.02);
  EXPECT_EQ(w.walla_y(1), 0.4);
  EXPECT_EQ(w.walla_z(1), 0.2);
}

TEST(WallFriction, SlidingSphereFeelsTheWallsFrictionAndMovingWallsDragAlong) {
  bed b(1);
  b.m.walls.wall_mu(5) = 0.25;
  b.sphere(1, 0.1, 0.2, 0.0049, 0.01);
  b.m.spheres.sphere_vx(1) = 0.0;
  b.m.walls.wall_vx(5) = -3.0;  // the floor moves under the sphere
  const std::int32_t a = b.wall_pair(1, 5);
  b.m.wpairs.wpair_us_x(a) = 1.0;  // far beyond the limit
  sphere_wall_forces(b.m);
  const double fn = b.m.wpairs.wpair_fn(a);
  ASSERT_GT(fn, 0.0);
  EXPECT_DOUBLE_EQ(b.m.wpairs.wpair_ft(a), 0.25 * fn);
  EXPECT_DOUBLE_EQ(b.m.walls.wall_fx(5), 0.25 * fn);  // sphere drags the wall along +x
  EXPECT_DOUBLE_EQ(b.m.clumps.clump_fx(1), -0.25 * fn);
  EXPECT_DOUBLE_EQ(b.m.walls.wcontact_ft(1), 0.25 * fn);
}

// The stiffness and damping tables digit for digit. With the normal along an
// axis and binary-exact speeds the contact law adds no rounding of its own:
// the stored fn is the elastic force, the tangential force of a sticking
// spring after one step is kt * vt * dt, the normal force carries cn * vn
// and the tangential one cs * vt. The expected constants are formed in the
// written order with the single-precision 4/3 and 16/3; radii and moduli
// that are not binary-round make a changed literal or operand order show in
// the last bits.
struct table_case {
  std::int32_t Cmode;
  double wall_eps;  // of the floor; 0 takes the critical-damping limit
};
const table_case table_cases[] = {{1, 0.3}, {1, 0.0}, {2, 0.3}};

void set_odd_materials(bed& b) {
  run_parameters& p = b.m.params;
  p.young_modulus = 2.13456789123e7;
  p.young_modulus_2 = 5.3123457e7;
  p.poisson_ratio = 0.27;
  p.rho = 2537.3;
  p.rho2 = 2651.7;
  p.rns = 0.6;
  p.rzs = 0.45;
  p.eps = 0.35;
  p.amu = 0.9;  // the spring sticks
  p.hertz_damping = 0.137;
  p.dtdem = 1.7e-6;
}

TEST(ContactTables, SphereSphereConstantsInTheirWrittenOrder) {
  for (const table_case& tc : table_cases) {
    if (tc.wall_eps == 0.0) continue;  // no wall here
    for (int g = 0; g < 8; ++g) {
      SCOPED_TRACE("Cmode " + std::to_string(tc.Cmode) + ", geometry " + std::to_string(g));
      bed b(2, tc.Cmode);
      set_odd_materials(b);
      b.m.params.young_modulus_2 += 1.7e6 * g + 0.31;
      b.m.params.rho2 += 2.9 * g;
      const run_parameters& p = b.m.params;
      b.m.params.sphere_offset_a = 1;  // sphere 1 of the first material
      const double Di = 0.0083, Dj = 0.0127 + 0.0011 * g, Ri = 0.5 * Di, Rj = 0.5 * Dj;
      const double xj = 0.2601 + 0.0003 * g;
      b.sphere(1, 0.25, 0.5, 0.125, Di);
      b.sphere(2, xj, 0.5, 0.125, Dj);
      const double delta = (Ri + Rj) - (xj - 0.25);
      b.m.spheres.sphere_vx(1) = 0.25;  // approaching
      b.m.spheres.sphere_vy(1) = 0.0625;
      const std::int32_t a = b.pair(1, 2);
      sphere_sphere_forces(b.m);

      const double Ei = p.young_modulus, Ej = p.young_modulus_2, nu = p.poisson_ratio;
      const double Rs = Ri * Rj / (Ri + Rj);
      double kn, kt, cn, cs, fn;
      if (tc.Cmode == 1) {
        kn = pi * Ei * Ej * Rs / (Ei + Ej);
        kt = p.rns * kn;
        const double mass = 0.5 * pi * (4.0 * p.rho2 / 3.0) * (Ri * Ri * Ri + Rj * Rj * Rj);
        const double L = std::log(p.eps);
        const double zn = -L / std::sqrt(L * L + pi * pi);
        cn = 2.0 * zn * std::sqrt(kn * mass);
        cs = 2.0 * (zn * p.rzs) * std::sqrt(kn * mass);
        fn = kn * delta;
        EXPECT_EQ(p.zn, zn);
        EXPECT_EQ(p.zs, zn * p.rzs);
      } else {
        const double Gi = 0.5 * Ei / (1.0 + nu), Gj = 0.5 * Ej / (1.0 + nu);
        kn = Ei * Ej / (Ei + Ej) / (1.0 - nu * nu) * 1.3333334f * std::sqrt(Rs);
        kt = Gi * Gj / (Gi + Gj) / (2.0 - nu) * 5.3333335f * std::sqrt(delta * Rs);
        cn = 1.5 * p.hertz_damping * std::sqrt(delta) * kn;
        cs = p.rzs * cn;
        fn = delta * std::sqrt(delta) * kn;
        EXPECT_EQ(b.m.spheres.sphere_G(1), Gi);
        EXPECT_EQ(b.m.spheres.sphere_G(2), Gj);
      }
      const double ft = kt * (0.0625 * p.dtdem);
      EXPECT_EQ(b.m.pairs.pair_fn(a), fn);
      EXPECT_EQ(b.m.pairs.pair_ft(a), ft);
      EXPECT_EQ(b.m.pairs.pair_us_y(a), 0.0625 * p.dtdem);
      EXPECT_EQ(b.m.clumps.clump_fx(2), fn + cn * 0.25);
      EXPECT_EQ(b.m.clumps.clump_fy(2), ft + cs * 0.0625);
      EXPECT_EQ(b.m.clumps.clump_fx(1), -(fn + cn * 0.25));
      // The force acts where the centre line is divided in the ratio of the
      // diameters; the clump centres are the sphere centres.
      const double c = (0.25 * Dj + xj * Di) / (Di + Dj);
      EXPECT_EQ(b.m.clumps.clump_mz(2), (c - xj) * (ft + cs * 0.0625));
      EXPECT_EQ(b.m.clumps.clump_mz(1), -((c - 0.25) * (ft + cs * 0.0625)));
    }
  }
}

TEST(ContactTables, SphereWallConstantsInTheirWrittenOrder) {
  for (const table_case& tc : table_cases) {
    for (int g = 0; g < 8; ++g) {
      SCOPED_TRACE("Cmode " + std::to_string(tc.Cmode) + ", wall_eps " + std::to_string(tc.wall_eps) +
                   ", geometry " + std::to_string(g));
      bed b(1, tc.Cmode);
      set_odd_materials(b);
      b.m.params.young_modulus_2 += 1.7e6 * g + 0.31;
      b.m.params.rho += 3.7 * g;
      const run_parameters& p = b.m.params;
      wall_set& w = b.m.walls;
      w.wall_eps(5) = tc.wall_eps;
      w.wall_vx(5) = -0.125;  // the floor moves under the sphere
      const double D = 0.0083 + 0.0007 * g, R = 0.5 * D, z = 0.0037 + 0.0003 * g;
      b.sphere(1, 0.125, 0.25, z, D);
      const double delta = R - z;
      b.m.spheres.sphere_vx(1) = 0.0625;
      b.m.spheres.sphere_vz(1) = -0.25;  // approaching the floor
      const std::int32_t a = b.wall_pair(1, 5);
      sphere_wall_forces(b.m);

      // No numbering offset: the sphere is of the second material, and the
      // sphere mass takes rho, not rho2.
      const double E = p.young_modulus_2, nu = p.poisson_ratio, vt = 0.0625 + 0.125;
      double kn, kt, cn, fn;
      if (tc.Cmode == 1) {
        kn = E * pi * R;
        kt = p.rns * kn;
        const double mass = 1.3333334f * pi * p.rho * (R * R * R);
        double zn = 1.0;
        if (tc.wall_eps != 0.0) {
          const double L = std::log(tc.wall_eps);
          zn = -L / std::sqrt(L * L + pi * pi);
        }
        cn = 2.0 * zn * std::sqrt(kn * mass);
        fn = kn * delta;
      } else {
        const double G = 0.5 * E / (1.0 + nu);
        kn = 0.5 * E / (1.0 - nu * nu) * 1.3333334f * std::sqrt(R);
        kt = G / (2.0 - nu) * 5.3333335f * std::sqrt(R) * std::sqrt(delta);
        cn = 1.5 * p.hertz_damping * std::sqrt(delta) * kn;
        fn = delta * std::sqrt(delta) * kn;
        EXPECT_EQ(b.m.spheres.sphere_G(1), G);
      }
      const double cs = p.rzs * cn;
      const double ft = kt * (vt * p.dtdem);
      const double Fn = fn + cn * 0.25;
      EXPECT_EQ(b.m.wpairs.wpair_fn(a), fn);
      EXPECT_EQ(b.m.wpairs.wpair_ft(a), ft);
      EXPECT_EQ(w.wcontact_fn(1), Fn);
      EXPECT_EQ(w.wcontact_ft(1), ft);
      EXPECT_EQ(w.wall_fz(5), -Fn);
      EXPECT_EQ(w.wall_fx(5), ft + cs * vt);
      EXPECT_EQ(b.m.clumps.clump_fx(1), -(ft + cs * vt));
    }
  }
}

}  // namespace
