// The contact law kernel on single contacts with hand-checked numbers: the
// Coulomb limit (stick at the limit, slide above it), exact touch, pulling
// damping, the surface speed of rotating spheres, the beam form of the
// tangential history, and the damping ratio of a restitution coefficient.
#include <cmath>

#include <gtest/gtest.h>

#include "particle/contact_law.hpp"

namespace {

constexpr double pi = 3.1415927f;

contact_geometry along_x(double delta) { return {1.0, 0.0, 0.0, delta}; }

contact_motion at_rest() { return {0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0}; }

// Binary-exact constants: kn * delta = 1 N, so the limit mu * fn = 0.5 N.
constexpr double kn = 1024.0, kt = 256.0, delta = 1.0 / 1024.0, mu = 0.5, dt = 1e-6;

TEST(CoulombLimit, TrialForceEqualToTheLimitSticks) {
  contact_history h{0, 0, 1.0 / 512.0, 0, 0};  // kt * us = 0.5 N = mu * fn
  const contact_constants k{kn, kt, 0.0, 3.0};
  const contact_result r =
      contact_law<contact_partner::sphere>(1, along_x(delta), at_rest(), k, mu, dt, h);
  EXPECT_EQ(h.fn, 1.0);
  EXPECT_EQ(h.ft, 0.5);
  EXPECT_EQ(h.us_x, 1.0 / 512.0);
  EXPECT_EQ(r.fx, 1.0 + 0.5);  // normal and tangential both along x here
}

TEST(CoulombLimit, TrialForceAboveTheLimitSlidesWithoutDamping) {
  // Displacement history: kt * us = (0.6, 0.8, 0) N, |.| = 1 N, twice the limit.
  contact_history h{0, 0, 0.6 / kt, 0.8 / kt, 0.0};
  const contact_constants k{kn, kt, 0.0, 1e6};  // a large cs shows the damping is left out
  const contact_geometry g{0.0, 0.0, 1.0, delta};
  const contact_result r = contact_law<contact_partner::sphere>(1, g, at_rest(), k, mu, dt, h);
  EXPECT_EQ(h.ft, 0.5);
  EXPECT_NEAR(kt * h.us_x, 0.3, 1e-15);
  EXPECT_NEAR(kt * h.us_y, 0.4, 1e-15);
  EXPECT_NEAR(r.fx, 0.3, 1e-15);
  EXPECT_NEAR(r.fy, 0.4, 1e-15);
  EXPECT_EQ(r.fz, 1.0);

  // The next step continues from the capped spring: at rest it sticks there.
  const contact_result r2 = contact_law<contact_partner::sphere>(1, g, at_rest(), k, mu, dt, h);
  EXPECT_NEAR(h.ft, 0.5, 1e-15);
  EXPECT_NEAR(r2.fx, 0.3, 1e-15);
  EXPECT_NEAR(r2.fy, 0.4, 1e-15);
}

TEST(ExactTouch, LinearModelDampsAndSlidesAnySpringToZero) {
  // delta = 0: fn = 0, so the limit is 0 and a stored spring slides to 0.
  contact_history h{5.0, 2.0, 1e-4, -2e-4, 3e-4};
  contact_motion v = at_rest();
  v.vx = 0.25;  // approaching along the normal
  v.vy = 0.125;
  const contact_constants k{kn, kt, 8.0, 2.0};
  const contact_result r = contact_law<contact_partner::sphere>(1, along_x(0.0), v, k, mu, dt, h);
  EXPECT_EQ(h.fn, 0.0);
  EXPECT_EQ(h.ft, 0.0);
  EXPECT_EQ(h.us_x, 0.0);
  EXPECT_EQ(h.us_y, 0.0);
  EXPECT_EQ(h.us_z, 0.0);
  EXPECT_EQ(r.Fn, 8.0 * 0.25);
  EXPECT_EQ(r.fx, 2.0);
  EXPECT_EQ(r.fy, 0.0);
  EXPECT_EQ(r.fz, 0.0);
}

TEST(ExactTouch, HertzModelSticksWithZeroForceAndKeepsAddingSlip) {
  // With delta = 0 the Hertz kt, cn and cs are all 0.
  contact_history h{0, 0, 1e-4, 0, 0};
  contact_motion v = at_rest();
  v.vy = 0.5;
  const contact_constants k{kn, 0.0, 0.0, 0.0};
  const contact_result r = contact_law<contact_partner::wall>(2, along_x(0.0), v, k, mu, dt, h);
  EXPECT_EQ(h.fn, 0.0);
  EXPECT_EQ(h.ft, 0.0);
  EXPECT_EQ(h.us_x, 1e-4);
  EXPECT_EQ(h.us_y, 0.5 * dt);
  EXPECT_EQ(r.fx, 0.0);
  EXPECT_EQ(r.fy, 0.0);
  EXPECT_EQ(r.fz, 0.0);
}

TEST(NormalForce, FastSeparationPullsAndHertzGrowsWithPowerOneAndAHalf) {
  contact_history h{0, 0, 0, 0, 0};
  contact_motion v = at_rest();
  v.vx = -10.0;  // a moves away from b
  const contact_constants k{kn, 0.0, 1.0, 0.0};
  const contact_result r = contact_law<contact_partner::sphere>(1, along_x(delta), v, k, mu, dt, h);
  EXPECT_EQ(h.fn, 1.0);
  EXPECT_EQ(r.Fn, 1.0 - 10.0);
  EXPECT_EQ(r.fx, -9.0);

  // Hertz: fn = kn * delta^1.5 for sphere, wall and beam partners alike.
  const double d = 0.0004;
  for (double got : {contact_law<contact_partner::sphere>(2, along_x(d), at_rest(), {kn, 0, 0, 0},
                                                          mu, dt, h).Fn,
                     contact_law<contact_partner::beam>(2, along_x(d), at_rest(), {kn, 0, 0, 0},
                                                        mu, dt, h).Fn})
    EXPECT_NEAR(got, kn * std::pow(d, 1.5), 1e-15 * kn);
}

TEST(RelativeVelocity, RotationOfBothSpheresAddsToTheSlip) {
  // Normal along z; sphere a spins about y, sphere b about y the other way:
  // both surfaces move along x at the contact, each by R * omega.
  contact_history h{0, 0, 0, 0, 0};
  const contact_geometry g{0.0, 0.0, 1.0, delta};
  contact_motion v{0, 0, 0, 0.5, 0.0, 2.0, 0.0, 0.25, 0.0, 4.0, 0.0};
  const contact_constants k{kn, 0.0, 0.0, 1.0};  // tangential force = cs * vt
  contact_result r = contact_law<contact_partner::sphere>(1, g, v, k, mu, dt, h);
  // omega x n = (2, 0, 0) * 0.5 + (4, 0, 0) * 0.25 = 2 m/s along x.
  EXPECT_EQ(r.fx, 2.0);
  EXPECT_EQ(h.us_x, 2.0 * dt);

  // A wall does not spin: its angular velocity is never read.
  h = {0, 0, 0, 0, 0};
  r = contact_law<contact_partner::wall>(1, g, v, k, mu, dt, h);
  EXPECT_EQ(r.fx, 1.0);
}

TEST(BeamHistory, SpringForceGrowsByKtVtDtAndIsCappedAtTheLimit) {
  contact_motion v = at_rest();
  v.vy = 2.0;
  const contact_geometry g = along_x(delta);
  const contact_constants k{kn, kt, 0.0, 0.5};

  // Stick: the stored spring force grows by kt * vt * dt; damping is added.
  contact_history h{0, 0, 0.0, 0.1, 0.0};
  contact_result r = contact_law<contact_partner::beam>(1, g, v, k, mu, dt, h);
  EXPECT_EQ(h.us_y, 0.1 + (kt * 2.0) * dt);
  EXPECT_EQ(h.ft, h.us_y);
  EXPECT_EQ(r.fy, h.us_y + 0.5 * 2.0);
  EXPECT_EQ(r.vn, 0.0);
  EXPECT_EQ(r.vt, 2.0);

  // Slide: the force is cut to the limit and stored so; ft is the limit.
  h = {0, 0, 0.0, 3.0, 0.0};
  r = contact_law<contact_partner::beam>(1, g, v, k, mu, dt, h);
  EXPECT_EQ(h.ft, 0.5);
  EXPECT_NEAR(h.us_y, 0.5, 1e-15);
  EXPECT_EQ(r.fy, h.us_y);
}

TEST(DampingRatio, RestitutionCoefficientGivesTheLinearDampingRatio) {
  EXPECT_EQ(restitution_damping_ratio(1.0, pi), 0.0);
  // Perfectly plastic: critical damping, the limit of the formula.
  EXPECT_EQ(restitution_damping_ratio(0.0, pi), 1.0);
  EXPECT_GT(restitution_damping_ratio(1e-300, pi), 0.99);
  for (double e : {0.1, 0.5, 0.9}) {
    // A linear oscillator with this damping ratio rebounds with e.
    const double z = restitution_damping_ratio(e, pi);
    EXPECT_NEAR(std::exp(-pi * z / std::sqrt(1.0 - z * z)), e, 1e-7);
  }
}

}  // namespace
