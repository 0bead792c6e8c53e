// The eleven walls of the split box: which walls a sphere is listed with, the
// point where it touches them, the edges of the two sides at the split level
// and the contact records of the recorded walls 7 and 9.
//
// The box is dyadic so that every distance below is exact: x from 0 to
// X6 = 0.375 (lower box), y from 0 to 0.25, top Z2 = 0.75, platen Z3 = 0.625,
// split level Z7 = Z8 = 0.26f; the upper box has been shifted by 0.125, so its
// sides are X7 = 0.125 and X8 = 0.5. Spheres have R = 5/512 m, and
// 1.2f R = 0.011718750465661287 lies just above 6/512.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::captured_model;

constexpr double u = 1.0 / 512;
constexpr double R = 5 * u;
const double Z8 = 0.26f;
constexpr double X6 = 0.375, X7 = 0.125, X8 = 0.5, Y2 = 0.25, Z2 = 0.75, Z3 = 0.625;
constexpr double E = 1e7;

struct split_bed {
  captured_model cm;
  model& m = cm.m;
  explicit split_bed(std::int32_t Nwall, std::int32_t np = 1) {
    m.box = box_kind::split;
    run_parameters& p = m.params;
    p.Cmode = 1;
    p.pi = 3.1415927f;
    p.young_modulus = p.young_modulus_2 = E;
    p.rns = 0.5;
    p.rzs = 0.5;
    p.rho = 2600.0;
    p.dtdem = 1e-5;
    p.mxnb = 4;
    p.maxnb_Wp = 6;
    wall_set& w = m.walls;
    w.Nwall = Nwall;
    alloc_wall_arrays(m);
    for (std::int32_t k = 1; k <= Nwall; ++k) {
      w.wall_mu(k) = 0.3;
      w.wall_eps(k) = 0.5;
    }
    w.NP3 = 8;
    alloc_wall_points(m);
    w.box_dx = 0.375;
    const double pts[8][3] = {{0, 0, 0},  {X6, Y2, Z2}, {0, 0, Z3},  {X6, Y2, Z2},
                              {0, 0, 0.375}, {X6, 0, 0}, {X7, 0, Z8}, {X8, 0, Z8}};
    for (int k = 1; k <= 8; ++k) {
      w.xpoint(k) = pts[k - 1][0];
      w.ypoint(k) = pts[k - 1][1];
      w.zpoint(k) = pts[k - 1][2];
    }
    sphere_state& s = m.spheres;
    s.np = s.sphere_capacity = np;
    alloc_sphere_arrays_splitbox(m);
    alloc_wall_pair_arrays(m);
    m.clumps.NCL = np;
    m.clumps.max_clump_size = 1;
    alloc_clump_arrays(m);
    alloc_recorded_wall_arrays(m);
    for (std::int32_t i = 1; i <= np; ++i) {
      s.sphere_d(i) = 2 * R;
      s.sphere_clump(i) = i;
    }
  }
  void place(std::int32_t i, double x, double y, double z) {
    m.spheres.sphere_x(i) = m.clumps.clump_x(i) = x;
    m.spheres.sphere_y(i) = m.clumps.clump_y(i) = y;
    m.spheres.sphere_z(i) = m.clumps.clump_z(i) = z;
  }
  std::vector<std::int32_t> walls_of_sphere_1() const {
    std::vector<std::int32_t> v;
    for (std::int32_t k = 1; k <= m.wpairs.n_wpair; ++k) v.push_back(m.wpairs.wpair_wall(k));
    return v;
  }
};

// A listed wall, the point where the sphere meets it and whether it touches.
struct wall_hit {
  std::int32_t wall;
  double cx, cy, cz;
  bool touching;
};
struct sphere_case {
  const char* what;
  double x, y, z;
  std::vector<wall_hit> hits;  // every listed wall, ascending
};

std::vector<sphere_case> sphere_cases() {
  const double y = 0.125;
  const double ledge_low = Z8 - 0.02f, ledge_high = Z8 + 0.02f, wall9_foot = Z8 - 0.1f;
  return {
      {"side 4, below the split", X6 - 4 * u, y, 0.125, {{4, X6, y, 0.125, true}}},
      {"side 4, centre at the split level: the plane lists it at 6/512", X6 - 6 * u, y, Z8, {{4, X6, y, Z8, false}}},
      {"side 4, centre at the split level, touching the plane", X6 - 4 * u, y, Z8, {{4, X6, y, Z8, true}}},
      {"side 4, edge distance exactly R", X6 - 3 * u, y, Z8 + 4 * u, {}},
      {"side 4, edge closer than R", X6 - 3 * u, y, Z8 + 3.5 * u, {{4, X6, y, Z8, true}}},
      {"side 4 ends at the split: nothing above it", X6 - 3 * u, y, Z8 + 0.03125, {}},
      {"side 7, centre at the split level: the plane lists it at 6/512", X7 + 6 * u, y, Z8, {{7, X7, y, Z8, false}}},
      {"side 7, edge distance exactly R", X7 + 3 * u, y, Z8 - 4 * u, {}},
      {"side 7, edge closer than R", X7 + 3 * u, y, Z8 - 3.5 * u, {{7, X7, y, Z8, true}}},
      {"side 7 just right of X7, where ledge 11 ends", X7 + u, y, ledge_high - 4 * u, {{7, X7, y, ledge_high - 4 * u, true}}},
      {"side 9, centre exactly at X8", X8, y, 0.375, {}},
      {"side 9, 0.05 m below the split left of X8", X8 - 4 * u, y, Z8 - 0.05, {{9, X8, y, Z8 - 0.05, true}}},
      {"side 9, at its foot Z8 - 0.1", X8 - 4 * u, y, wall9_foot, {{9, X8, y, wall9_foot, true}}},
      {"side 9, below its foot", X8 - 4 * u, y, wall9_foot - u, {}},
      {"ledge 10 outside the lower box", X6 + 0.0625, y, ledge_low + 4 * u, {{10, X6 + 0.0625, y, ledge_low, true}}},
      {"ledge 11 over the lower box", X7 - 0.0625, y, ledge_high - 4 * u, {{11, X7 - 0.0625, y, ledge_high, true}}},
      {"side 1 above the top, not clipped", 0.2, 4 * u, 0.875, {{1, 0.2, 0.0, 0.875, true}}},
      {"side 2", 0.2, Y2 - 4 * u, 0.125, {{2, 0.2, Y2, 0.125, true}}},
      {"side 3 at X1 above the height of point 5", 4 * u, y, 0.5, {{3, 0.0, y, 0.5, true}}},
      {"bottom 5", 0.2, y, 4 * u, {{5, 0.2, y, 0.0, true}}},
      {"top 6", 0.2, y, Z2 - 4 * u, {{6, 0.2, y, Z2, true}}},
      {"top 6 ends at X2", X6 + u, y, Z2 - 4 * u, {}},
      {"platen 8 reaches 10 box_dx from X3", 3.75, y, Z3 + 4 * u, {{8, 3.75, y, Z3, true}}},
      {"platen 8 ends there", 3.75 + u, y, Z3 + 4 * u, {}},
  };
}

TEST(SplitBoxWalls, EachSphereIsListedAndTouchesAsTheWallsOfTheSplitBoxSay) {
  for (const std::int32_t Nwall : {11, 13}) {
    for (const sphere_case& k : sphere_cases()) {
      SCOPED_TRACE(std::string(k.what) + ", Nwall " + std::to_string(Nwall));
      split_bed bed(Nwall);
      model& m = bed.m;
      bed.place(1, k.x, k.y, k.z);
      sphere_wall_list_splitbox(m);
      std::vector<std::int32_t> listed;
      for (const wall_hit& h : k.hits) listed.push_back(h.wall);
      EXPECT_EQ(bed.walls_of_sphere_1(), listed);

      sphere_wall_forces_splitbox(m);
      const wall_set& w = m.walls;
      std::int32_t rec = 0, rec_a = 0, rec_b = 0;
      for (const wall_hit& h : k.hits) {
        SCOPED_TRACE("wall " + std::to_string(h.wall));
        const bool pushed = w.wall_fx(h.wall) != 0.0 || w.wall_fy(h.wall) != 0.0 || w.wall_fz(h.wall) != 0.0;
        EXPECT_EQ(pushed, h.touching);
        if (h.touching) {
          ++rec;
          ASSERT_GE(w.n_wall_contact, rec);
          EXPECT_EQ(w.wcontact_x(rec), h.cx);
          EXPECT_EQ(w.wcontact_y(rec), h.cy);
          EXPECT_EQ(w.wcontact_z(rec), h.cz);
          EXPECT_EQ(w.wcontact_sphere(rec), 1);
        }
        // Walls 7 and 9 record every listed pair: its point, and no force
        // when it does not touch.
        if (h.wall == 7 || h.wall == 9) {
          const std::int32_t r = h.wall == 7 ? ++rec_a : ++rec_b;
          const auto& X = h.wall == 7 ? w.walla_x : w.wallb_x;
          const auto& Y = h.wall == 7 ? w.walla_y : w.wallb_y;
          const auto& Z = h.wall == 7 ? w.walla_z : w.wallb_z;
          const auto& F = h.wall == 7 ? w.walla_fx : w.wallb_fx;
          EXPECT_EQ(X(r), h.cx);
          EXPECT_EQ(Y(r), h.cy);
          EXPECT_EQ(Z(r), h.cz);
          EXPECT_EQ(F(r), h.touching ? w.wall_fx(h.wall) : 0.0);
        }
      }
      EXPECT_EQ(w.n_wall_contact, rec);
      EXPECT_EQ(w.n_walla_contact, rec_a);
      EXPECT_EQ(w.n_wallb_contact, rec_b);
      EXPECT_EQ(bed.cm.console_text(), "");  // walls 12 and 13 pass without a word
    }
  }
}

// The normal force on the edge of side 4: the linear spring kn = E pi R times
// the overlap R - e, along the line from the centre to the edge point.
double edge_force(double dx, double dz, double& nx, double& nz) {
  const double e = std::sqrt(dx * dx + dz * dz);
  nx = dx / e;
  nz = dz / e;
  return (E * 3.1415927f * R) * (R - e);
}

// A sphere listed on side 4 below the split level rises past it between two
// rebuilds: it leans on the edge while the edge is closer than R, and loses
// its contact history once it is not.
TEST(SplitBoxWalls, SphereRisingAboveTheSplitLevelLeansOnTheEdgeThenLosesItsHistory) {
  split_bed bed(11);
  model& m = bed.m;
  const double y = 0.125;
  bed.place(1, X6 - 4 * u, y, Z8 - u);
  m.spheres.sphere_vy(1) = 0.02;  // slides along the side: the spring winds up
  sphere_wall_list_splitbox(m);
  ASSERT_EQ(bed.walls_of_sphere_1(), (std::vector<std::int32_t>{4}));
  const wall_pair_list& l = m.wpairs;

  sphere_wall_forces_splitbox(m);
  EXPECT_EQ(l.wpair_fn(1), (E * 3.1415927f * R) * (R - 4 * u));
  const double wound = l.wpair_us_y(1);
  EXPECT_EQ(wound, 0.02 * 1e-5);

  bed.place(1, X6 - 4 * u, y, Z8 + 2 * u);
  sphere_wall_forces_splitbox(m);
  double nx = 0.0, nz = 0.0;
  const double fn = edge_force(4 * u, -2 * u, nx, nz);
  EXPECT_EQ(l.wpair_fn(1), fn);
  EXPECT_GT(l.wpair_us_y(1), wound);  // the history carried on
  ASSERT_EQ(m.walls.n_wall_contact, 1);
  EXPECT_EQ(m.walls.wcontact_x(1), X6);
  EXPECT_EQ(m.walls.wcontact_z(1), Z8);
  EXPECT_NEAR(m.walls.wall_fx(4), fn * nx, 1e-9 * fn);
  EXPECT_NEAR(m.walls.wall_fz(4), fn * nz, 1e-9 * fn);

  bed.place(1, X6 - 4 * u, y, Z8 + 4 * u);  // edge distance sqrt(32)/512 > R
  const double clump_fx = m.clumps.clump_fx(1), clump_fz = m.clumps.clump_fz(1);
  sphere_wall_forces_splitbox(m);
  ASSERT_EQ(l.n_wpair, 1);  // still listed until the next rebuild
  EXPECT_EQ(l.wpair_fn(1), 0.0);
  EXPECT_EQ(l.wpair_ft(1), 0.0);
  EXPECT_EQ(l.wpair_us_x(1), 0.0);
  EXPECT_EQ(l.wpair_us_y(1), 0.0);
  EXPECT_EQ(l.wpair_us_z(1), 0.0);
  EXPECT_EQ(m.walls.n_wall_contact, 0);
  EXPECT_EQ(m.walls.wall_fx(4), 0.0);
  EXPECT_EQ(m.walls.wall_fz(4), 0.0);
  EXPECT_EQ(m.clumps.clump_fx(1), clump_fx);  // no force on the sphere either
  EXPECT_EQ(m.clumps.clump_fz(1), clump_fz);

  sphere_wall_list_splitbox(m);
  EXPECT_TRUE(bed.walls_of_sphere_1().empty());
}

// A sphere on side 7 that sinks below the split level out of reach of the
// edge adds a record without force at the edge point to recorded wall A.
TEST(SplitBoxWalls, SphereSinkingPastTheEdgeOfSideSevenIsRecordedWithoutForceAtTheEdge) {
  split_bed bed(11);
  model& m = bed.m;
  bed.place(1, X7 + 4 * u, 0.125, Z8 + u);
  sphere_wall_list_splitbox(m);
  ASSERT_EQ(bed.walls_of_sphere_1(), (std::vector<std::int32_t>{7}));
  sphere_wall_forces_splitbox(m);
  ASSERT_EQ(m.walls.n_walla_contact, 1);
  EXPECT_LT(m.walls.walla_fx(1), 0.0);  // the sphere presses on the side towards -x

  bed.place(1, X7 + 4 * u, 0.125, Z8 - 4 * u);
  sphere_wall_forces_splitbox(m);
  const wall_set& w = m.walls;
  ASSERT_EQ(w.n_walla_contact, 1);
  EXPECT_EQ(w.walla_x(1), X7);
  EXPECT_EQ(w.walla_y(1), 0.125);
  EXPECT_EQ(w.walla_z(1), Z8);
  EXPECT_EQ(w.walla_fx(1), 0.0);
  EXPECT_EQ(w.walla_fy(1), 0.0);
  EXPECT_EQ(w.walla_fz(1), 0.0);
  EXPECT_EQ(w.n_wall_contact, 0);
  EXPECT_EQ(w.n_wallb_contact, 0);
  EXPECT_EQ(m.wpairs.wpair_fn(1), 0.0);
}

}  // namespace
