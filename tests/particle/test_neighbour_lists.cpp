// Neighbour lists: the rebuild with history, the sphere-sphere list (grid
// search against the scan over all pairs), the track-box sphere-wall list and
// the cell binning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/allocation_count.hpp"
#include "support/test_support.hpp"

using testing_support::allocation_count;
using testing_support::captured_model;

namespace {

// Spheres 1..np with their pair lists, created directly.
void make_spheres(model& m, std::int32_t np, std::int32_t mxnb = 10, std::int32_t maxnb_Wp = 6) {
  sphere_state& s = m.spheres;
  s.np = np;
  s.sphere_capacity = np;
  for (auto* a : {&s.sphere_x, &s.sphere_y, &s.sphere_z, &s.sphere_d}) a->create(np, 0.0);
  s.sphere_clump.create(np, 0);
  for (std::int32_t i = 1; i <= np; ++i) s.sphere_clump(i) = i;  // one clump each unless set
  m.params.mxnb = mxnb;
  m.params.maxnb_Wp = maxnb_Wp;
  sphere_pair_list& p = m.pairs;
  const auto n = platform::product64(mxnb, np);
  p.n_pair = 0;
  p.pair_i.create(n, 0);
  p.pair_j.create(n, 0);
  p.nnb.create(np, 0);
  for (auto* a : {&p.pair_fn, &p.pair_ft, &p.pair_us_x, &p.pair_us_y, &p.pair_us_z}) a->create(n, 0.0);
  wall_pair_list& w = m.wpairs;
  const auto nw = platform::product32(maxnb_Wp, np);
  w.n_wpair = 0;
  w.wpair_sphere.create(nw, 0);
  w.wpair_wall.create(nw, 0);
  w.nwnb.create(np, 0);
  for (auto* a : {&w.wpair_fn, &w.wpair_ft, &w.wpair_us_x, &w.wpair_us_y, &w.wpair_us_z}) a->create(nw, 0.0);
}

double centre_distance_sq_for_test(double dx, double dy, double dz) { return dx * dx + dy * dy + dz * dz; }

void place(model& m, std::int32_t i, double x, double y, double z, double d, std::int32_t clump) {
  m.spheres.sphere_x(i) = x;
  m.spheres.sphere_y(i) = y;
  m.spheres.sphere_z(i) = z;
  m.spheres.sphere_d(i) = d;
  m.spheres.sphere_clump(i) = clump;
}

struct pair_entry {
  std::int32_t i, j;
  bool operator==(const pair_entry&) const = default;
};

std::vector<pair_entry> pairs_of(const model& m) {
  std::vector<pair_entry> v;
  for (std::int32_t k = 1; k <= m.pairs.n_pair; ++k) v.push_back({m.pairs.pair_i(k), m.pairs.pair_j(k)});
  return v;
}

// Entry k of the sphere-sphere list carries the history 5 values of tag k.
void tag_history(model& m) {
  sphere_pair_list& p = m.pairs;
  for (std::int32_t k = 1; k <= p.n_pair; ++k) {
    const double t = 100.0 * p.pair_i(k) + p.pair_j(k);
    p.pair_fn(k) = t + 0.1, p.pair_ft(k) = t + 0.2;
    p.pair_us_x(k) = t + 0.3, p.pair_us_y(k) = t + 0.4, p.pair_us_z(k) = t + 0.5;
  }
}

// History expected from tag_history for the pair in entry k, or zeros.
void expect_history(const model& m, std::int32_t k, bool kept) {
  const sphere_pair_list& p = m.pairs;
  const double t = kept ? 100.0 * p.pair_i(k) + p.pair_j(k) : 0.0;
  const double o = kept ? 1.0 : 0.0;
  SCOPED_TRACE("entry " + std::to_string(k));
  EXPECT_EQ(p.pair_fn(k), t + 0.1 * o);
  EXPECT_EQ(p.pair_ft(k), t + 0.2 * o);
  EXPECT_EQ(p.pair_us_x(k), t + 0.3 * o);
  EXPECT_EQ(p.pair_us_y(k), t + 0.4 * o);
  EXPECT_EQ(p.pair_us_z(k), t + 0.5 * o);
}

using list_builder = void (*)(model&);
struct builder_case {
  const char* name;
  list_builder build;
};
const builder_case builders[] = {{"grid_search", sphere_sphere_list},
                                 {"all_pairs", sphere_sphere_list_all_pairs}};

class SphereSphereList : public ::testing::TestWithParam<builder_case> {};

INSTANTIATE_TEST_SUITE_P(Builders, SphereSphereList, ::testing::ValuesIn(builders),
                         [](const auto& info) { return std::string(info.param.name); });

// A pair found again keeps its history even when its entry number changes; a
// pair that left the list and comes back starts from zero.
TEST_P(SphereSphereList, HistoryFollowsThePairAndIsLostWhenThePairLeaves) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 4);
  // A row of spheres 1 apart (D = 1 lists centres closer than 1.2).
  for (int i = 1; i <= 4; ++i) place(m, i, i * 1.0, 0.0, 0.0, 1.0, i);
  place(m, 4, 2.0, 1.0, 0.0, 1.0, 4);  // beside sphere 2, 1.41 from 1 and 3
  GetParam().build(m);
  ASSERT_EQ(pairs_of(m), (std::vector<pair_entry>{{1, 2}, {2, 3}, {2, 4}}));
  tag_history(m);

  // Sphere 1 leaves: the pairs of sphere 2 move down to entries 1 and 2.
  m.spheres.sphere_x(1) = -5.0;
  GetParam().build(m);
  ASSERT_EQ(pairs_of(m), (std::vector<pair_entry>{{2, 3}, {2, 4}}));
  EXPECT_EQ(m.pairs.nnb(1), 0);
  EXPECT_EQ(m.pairs.nnb(2), 2);
  expect_history(m, 1, true);
  expect_history(m, 2, true);

  // Sphere 1 comes back: its pair is new again; the others keep theirs.
  m.spheres.sphere_x(1) = 1.0;
  GetParam().build(m);
  ASSERT_EQ(pairs_of(m), (std::vector<pair_entry>{{1, 2}, {2, 3}, {2, 4}}));
  expect_history(m, 1, false);
  expect_history(m, 2, true);
  expect_history(m, 3, true);
  EXPECT_EQ(m.pairs.nnb(1) + m.pairs.nnb(2) + m.pairs.nnb(3) + m.pairs.nnb(4), m.pairs.n_pair);
}

// A list read from a restart file need not hold an owner's partners in
// ascending order: each pair still takes its own history.
TEST_P(SphereSphereList, HistoryIsFoundInAnOldListInAnyOrder) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 3);
  place(m, 1, 0.0, 0.0, 0.0, 1.0, 1);
  place(m, 2, 1.0, 0.0, 0.0, 1.0, 2);
  place(m, 3, -1.0, 0.0, 0.0, 1.0, 3);
  sphere_pair_list& p = m.pairs;
  p.n_pair = 2;
  p.nnb(1) = 2;
  const std::int32_t old_partner[] = {3, 2};
  for (std::int32_t k = 1; k <= 2; ++k) {
    p.pair_i(k) = 1;
    p.pair_j(k) = old_partner[k - 1];
    p.pair_fn(k) = 10.0 * old_partner[k - 1];
    p.pair_us_z(k) = -1.0 * old_partner[k - 1];
  }
  GetParam().build(m);
  ASSERT_EQ(pairs_of(m), (std::vector<pair_entry>{{1, 2}, {1, 3}}));
  EXPECT_EQ(p.pair_fn(1), 20.0);
  EXPECT_EQ(p.pair_us_z(1), -2.0);
  EXPECT_EQ(p.pair_fn(2), 30.0);
  EXPECT_EQ(p.pair_us_z(2), -3.0);
}

TEST_P(SphereSphereList, SpheresOfOneClumpAreNeverListed) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 3);
  place(m, 1, 0.0, 0.0, 0.0, 1.0, 7);
  place(m, 2, 0.0, 0.0, 0.0, 1.0, 7);  // same centre, same clump
  place(m, 3, 0.5, 0.0, 0.0, 1.0, 8);
  GetParam().build(m);
  EXPECT_EQ(pairs_of(m), (std::vector<pair_entry>{{1, 3}, {2, 3}}));
}

// The reach of two spheres of D = 1 is (1 + 1) * 0.6f = 1.2000000476837158.
// A centre distance of exactly that is not listed; one ulp closer it is.
TEST_P(SphereSphereList, ExactThresholdDistanceIsNotListed) {
  const double reach = 2.0 * static_cast<double>(0.6f);
  const struct {
    double dx, dy, dz;
    bool listed;
  } cases[] = {
      {reach, 0.0, 0.0, false},
      {std::nextafter(reach, 0.0), 0.0, 0.0, true},
      {0.0, -reach, 0.0, false},
      {0.0, 0.0, std::nextafter(-reach, 0.0), true},
      {0.6, 0.6, 0.6, true},  // distance 1.039
      {0.7, 0.7, 0.7, false},  // distance 1.212
  };
  for (const auto& k : cases) {
    captured_model c;
    model& m = c.m;
    make_spheres(m, 2);
    place(m, 1, 0.0, 0.0, 0.0, 1.0, 1);
    place(m, 2, k.dx, k.dy, k.dz, 1.0, 2);
    GetParam().build(m);
    EXPECT_EQ(m.pairs.n_pair, k.listed ? 1 : 0) << k.dx << " " << k.dy << " " << k.dz;
  }
}

TEST_P(SphereSphereList, NoSpheresGiveAnEmptyList) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 0);
  m.pairs.n_pair = 0;
  GetParam().build(m);
  EXPECT_EQ(m.pairs.n_pair, 0);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Room for two pairs per sphere. Sphere 1 has four neighbours, sphere 2 has
// three: each pair beyond the second shows the record and pauses, and is not
// entered.
TEST_P(SphereSphereList, FullOwnerPausesAndNeverExceedsMxnb) {
  captured_model c("\n\n\n");
  model& m = c.m;
  make_spheres(m, 6, 2);
  place(m, 1, 0.0, 0.0, 0.0, 1.0, 1);
  place(m, 2, 0.5, 0.0, 0.0, 1.0, 2);
  place(m, 3, -0.5, 0.0, 0.0, 1.0, 3);
  place(m, 4, 0.0, 0.5, 0.0, 1.0, 4);
  place(m, 5, 0.0, -0.5, 0.0, 1.0, 5);
  place(m, 6, 0.0, -5.0, 0.0, 1.0, 6);  // alone
  GetParam().build(m);
  // Sphere 2 is 1.0 from sphere 3 and 0.707 from spheres 4 and 5.
  EXPECT_EQ(pairs_of(m), (std::vector<pair_entry>{{1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}, {3, 5}, {4, 5}}));
  for (std::int32_t i = 1; i <= 6; ++i) EXPECT_LE(m.pairs.nnb(i), 2);
  const std::string text = c.console_text();
  const std::string record = platform::format_free({"mxnb=", 2, "nnb=", 3})[0];
  EXPECT_EQ(occurrences(text, record), 3u) << text;
  EXPECT_EQ(occurrences(text, "... mxnb too small ..."), 3u) << text;
}

// Bed of clumps of up to max_members spheres (within `spread` of a corner) in
// a box, with some pairs placed at exactly the reach of their diameters and
// some touching.
void random_bed(model& m, std::uint32_t seed, std::int32_t np, double box, std::int32_t mxnb,
                int max_members = 4, double spread = 0.004) {
  make_spheres(m, np, mxnb);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::int32_t i = 1, clump = 0;
  while (i <= np) {
    ++clump;
    const double cx = box * u(gen), cy = box * u(gen), cz = box * u(gen);
    const int members = 1 + static_cast<int>(max_members * u(gen));
    for (int k = 0; k < members && i <= np; ++k, ++i) {
      const double d = 0.004 + 0.004 * u(gen);
      place(m, i, cx + spread * u(gen), cy + spread * u(gen), cz + spread * u(gen), d, clump);
    }
  }
  // Partners on the threshold along an axis, touching, and a hair inside.
  for (std::int32_t k = 1; k + 1 <= np; k += 17) {
    const double reach = (m.spheres.sphere_d(k) + m.spheres.sphere_d(k + 1)) * 0.6f;
    const int kind = k % 3;
    const double dx = kind == 0 ? reach : kind == 1 ? 0.5 * (m.spheres.sphere_d(k) + m.spheres.sphere_d(k + 1))
                                                    : std::nextafter(reach, 0.0);
    m.spheres.sphere_x(k + 1) = m.spheres.sphere_x(k) - dx;
    m.spheres.sphere_y(k + 1) = m.spheres.sphere_y(k);
    m.spheres.sphere_z(k + 1) = m.spheres.sphere_z(k);
    m.spheres.sphere_clump(k + 1) = -k;  // a clump of its own
  }
}

void expect_same_lists(const model& a, const model& b) {
  ASSERT_EQ(a.pairs.n_pair, b.pairs.n_pair);
  for (std::int32_t k = 1; k <= a.pairs.n_pair; ++k) {
    ASSERT_EQ(a.pairs.pair_i(k), b.pairs.pair_i(k)) << k;
    ASSERT_EQ(a.pairs.pair_j(k), b.pairs.pair_j(k)) << k;
    ASSERT_EQ(a.pairs.pair_fn(k), b.pairs.pair_fn(k)) << k;
    ASSERT_EQ(a.pairs.pair_us_z(k), b.pairs.pair_us_z(k)) << k;
  }
  for (std::int32_t i = 1; i <= a.spheres.np; ++i) ASSERT_EQ(a.pairs.nnb(i), b.pairs.nnb(i)) << i;
}

// The grid search gives the list of the scan over all pairs, entry for entry,
// with the same history over successive rebuilds and the same pauses; on beds
// of small clumps and of large clumps of many overlapping spheres.
TEST(SphereSphereListSearch, GridSearchAgreesWithScanOverAllPairs) {
  const struct {
    std::uint32_t seed;
    std::int32_t np;
    double box;
    std::int32_t mxnb;
    int max_members = 4;
    double spread = 0.004;
  } beds[] = {{1, 300, 0.05, 10},       {2, 800, 0.06, 10},        {3, 500, 0.03, 4}, {4, 60, 0.5, 10},
              {5, 1, 0.1, 10},          {6, 2000, 0.12, 60, 80, 0.03}, {7, 1500, 0.08, 60, 40, 0.02}};
  for (const auto& bed : beds) {
    SCOPED_TRACE("seed " + std::to_string(bed.seed));
    const std::string enter(100000, '\n');
    captured_model fast(enter), all(enter);
    random_bed(fast.m, bed.seed, bed.np, bed.box, bed.mxnb, bed.max_members, bed.spread);
    random_bed(all.m, bed.seed, bed.np, bed.box, bed.mxnb, bed.max_members, bed.spread);
    std::mt19937 gen(bed.seed + 100);
    std::normal_distribution<double> step(0.0, 0.001);
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
      sphere_sphere_list(fast.m);
      sphere_sphere_list_all_pairs(all.m);
      expect_same_lists(fast.m, all.m);
      if (rebuild == 0 && bed.np > 1) {
        EXPECT_GT(fast.m.pairs.n_pair, 0);
      }
      tag_history(fast.m);
      tag_history(all.m);
      for (std::int32_t i = 1; i <= bed.np; i += 3) {
        const double d = step(gen);
        fast.m.spheres.sphere_x(i) += d;
        all.m.spheres.sphere_x(i) += d;
      }
    }
    EXPECT_EQ(fast.console_text(), all.console_text());
  }
}

// Spheres far apart, a huge one, and spheres without a defined position.
TEST(SphereSphereListSearch, GridSearchAgreesOnExtremeBeds) {
  captured_model fast, all;
  for (model* m : {&fast.m, &all.m}) {
    make_spheres(*m, 6);
    place(*m, 1, 0.0, 0.0, 0.0, 0.01, 1);
    place(*m, 2, 1e6, 0.0, 0.0, 0.01, 2);
    place(*m, 3, 1e6 + 0.005, 0.0, 0.0, 0.01, 3);
    place(*m, 4, 0.5, 0.0, 0.0, 2.0, 4);
    place(*m, 5, NAN, 0.0, 0.0, 0.01, 5);
    place(*m, 6, 0.0, INFINITY, 0.0, 0.01, 6);
  }
  sphere_sphere_list(fast.m);
  sphere_sphere_list_all_pairs(all.m);
  expect_same_lists(fast.m, all.m);
  EXPECT_EQ(pairs_of(fast.m), (std::vector<pair_entry>{{1, 4}, {2, 3}}));
}

// Pairs of equal spheres a hair inside their reach along an axis, at random
// places relative to the search cells, far from each other: every one is
// found.
TEST(SphereSphereListSearch, PairsJustInsideTheReachAreFoundWhereverTheyLie) {
  captured_model fast, all;
  const std::int32_t pairs = 300;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (model* m : {&fast.m, &all.m}) make_spheres(*m, 2 * pairs);
  const double d = 0.01, reach = (d + d) * 0.6f;
  for (std::int32_t k = 0; k < pairs; ++k) {
    const double x = 0.1 * (k % 10) + 0.02 * u(gen), y = 0.1 * ((k / 10) % 10) + 0.02 * u(gen),
                 z = 0.1 * (k / 100) + 0.02 * u(gen);
    const int axis = k % 3;
    const double sign = (k / 3) % 2 ? 1.0 : -1.0;
    // Largest offset below the reach that the distance computation keeps below it.
    double off = reach;
    double px = x, py = y, pz = z;
    do {
      off = std::nextafter(off, 0.0);
      px = x + (axis == 0 ? sign * off : 0.0);
      py = y + (axis == 1 ? sign * off : 0.0);
      pz = z + (axis == 2 ? sign * off : 0.0);
    } while (!(reach > std::sqrt(centre_distance_sq_for_test(x - px, y - py, z - pz))));
    for (model* m : {&fast.m, &all.m}) {
      place(*m, 2 * k + 1, x, y, z, d, 2 * k + 1);
      place(*m, 2 * k + 2, px, py, pz, d, 2 * k + 2);
    }
  }
  sphere_sphere_list(fast.m);
  sphere_sphere_list_all_pairs(all.m);
  EXPECT_EQ(all.m.pairs.n_pair, pairs);
  expect_same_lists(fast.m, all.m);
}

// Track-box wall points: X1 0, X2 1, X3 0.6, X5 0.2, X6 1; Y1 0, Y2 0.5;
// Z1 0, Z2 0.8, Z3 0.5, Z4 1.5, Z5 0.3; box_dx 0.1, box_lx 1, so wall 6
// covers 0.2 <= x <= 0.4 and wall 7 0.7 <= x <= 1. Spheres of D = 0.02 are
// listed up to 0.012 from a wall.
void make_walls(model& m, std::int32_t Nwall) {
  wall_set& w = m.walls;
  w.Nwall = Nwall;
  w.NP3 = 6;
  w.xpoint.create(6, 0.0);
  w.ypoint.create(6, 0.0);
  w.zpoint.create(6, 0.0);
  const double X[] = {0.0, 1.0, 0.6, 0.9, 0.2, 1.0};
  const double Y[] = {0.0, 0.5, 0.0, 0.5, 0.0, 0.5};
  const double Z[] = {0.0, 0.8, 0.5, 1.5, 0.3, 0.8};
  for (int k = 1; k <= 6; ++k) w.xpoint(k) = X[k - 1], w.ypoint(k) = Y[k - 1], w.zpoint(k) = Z[k - 1];
  w.box_dx = 0.1;
  w.box_lx = 1.0;
}

std::vector<std::int32_t> walls_of(const model& m, std::int32_t sphere) {
  std::vector<std::int32_t> v;
  for (std::int32_t k = 1; k <= m.wpairs.n_wpair; ++k)
    if (m.wpairs.wpair_sphere(k) == sphere) v.push_back(m.wpairs.wpair_wall(k));
  return v;
}

TEST(SphereWallList, EachWallListsSpheresInsideItsRule) {
  const struct {
    double x, y, z;
    std::vector<std::int32_t> walls;
  } cases[] = {
      {0.5, 0.25, 0.4, {}},
      {0.5, 0.25, 0.005, {5}},
      {0.5, 0.01, 0.4, {1}},
      {0.5, 0.01, 0.8, {1}},                 // top bound of wall 1, inclusive
      {0.5, 0.01, 0.8000001, {}},            // above wall 1, however close in y
      {0.5, 0.495, 0.4, {2}},
      {0.005, 0.25, 0.2, {3}},               // lower part of wall 3: from X1
      {0.005, 0.25, 0.4, {}},                // upper part: from X5
      {0.21, 0.25, 0.4, {3}},
      {0.995, 0.25, 0.4, {4}},
      {0.3, 0.25, 0.81, {6}},
      {0.2 + (0.5 - 0.1) * 0.5, 0.25, 0.81, {6}},  // end of wall 6, inclusive
      {0.41, 0.25, 0.81, {}},
      {0.8, 0.25, 0.79, {7}},
      {0.65, 0.25, 0.505, {8}},
      {0.595, 0.25, 0.6, {9}},
      {0.705, 0.25, 0.6, {10}},
      {0.5, 0.25, 1.495, {11}},
      {0.005, 0.005, 0.005, {1, 3, 5}},      // a corner: walls in ascending order
  };
  captured_model c;
  model& m = c.m;
  const std::int32_t n = static_cast<std::int32_t>(std::size(cases));
  make_spheres(m, n);
  make_walls(m, 13);  // walls 1 to 11 scanned
  for (std::int32_t i = 1; i <= n; ++i) place(m, i, cases[i - 1].x, cases[i - 1].y, cases[i - 1].z, 0.02, i);
  sphere_wall_list(m);
  for (std::int32_t i = 1; i <= n; ++i) {
    EXPECT_EQ(walls_of(m, i), cases[i - 1].walls) << "sphere at " << cases[i - 1].x << " " << cases[i - 1].y << " "
                                                  << cases[i - 1].z;
    EXPECT_EQ(m.wpairs.nwnb(i), static_cast<std::int32_t>(cases[i - 1].walls.size()));
  }
}

// R = 0.5: a sphere exactly 1.2f * R = 0.6000000238418579 from the floor is
// listed, one ulp farther it is not.
TEST(SphereWallList, ExactThresholdDistanceIsListed) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 2);
  make_walls(m, 7);  // walls 1 to 5
  m.walls.zpoint(2) = 10.0;
  const double at = 1.2f * 0.5;
  place(m, 1, 3.0, 3.0, at, 1.0, 1);
  place(m, 2, 3.0, 3.0, std::nextafter(at, 1.0), 1.0, 2);
  sphere_wall_list(m);
  EXPECT_EQ(walls_of(m, 1), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(walls_of(m, 2), (std::vector<std::int32_t>{}));
}

TEST(SphereWallList, TheLastTwoWallsOfTheDeckAreNotScanned) {
  for (const auto& [Nwall, walls] : std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>{
           {6, {1, 3}}, {7, {1, 3, 5}}, {2, {}}, {0, {}}}) {
    captured_model c;
    model& m = c.m;
    make_spheres(m, 1);
    make_walls(m, Nwall);
    place(m, 1, 0.005, 0.005, 0.005, 0.02, 1);
    sphere_wall_list(m);
    EXPECT_EQ(walls_of(m, 1), walls) << "Nwall " << Nwall;
  }
}

// Nwall = 15 scans walls 12 and 13, which do not exist: each pauses for each
// sphere and is not listed, not even for a sphere of diameter 0, whose
// distance 10 R = 0 from a wall it is not beside passes the test d <= 1.2 R.
TEST(SphereWallList, WallNumberAboveElevenPausesAndIsNotListed) {
  captured_model c("\n\n\n\n\n\n");
  model& m = c.m;
  make_spheres(m, 3);
  make_walls(m, 15);
  place(m, 1, 0.005, 0.005, 0.005, 0.02, 1);
  place(m, 2, 0.5, 0.25, 1.495, 0.02, 2);
  place(m, 3, 0.3, 0.25, 0.6, 0.0, 3);
  sphere_wall_list(m);
  EXPECT_EQ(walls_of(m, 1), (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_EQ(walls_of(m, 2), (std::vector<std::int32_t>{11}));
  for (const std::int32_t wall : walls_of(m, 3)) EXPECT_LE(wall, 11);
  const std::string text = c.console_text();
  EXPECT_EQ(occurrences(text, "Check wall number (Nwall=10?) please!"), 6u) << text;
}

TEST(SphereWallList, HistoryIsKeptForWallsFoundAgain) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 2);
  make_walls(m, 13);
  place(m, 1, 0.5, 0.25, 0.4, 0.02, 1);          // no wall
  place(m, 2, 0.005, 0.005, 0.005, 0.02, 2);     // walls 1, 3, 5
  sphere_wall_list(m);
  ASSERT_EQ(m.wpairs.n_wpair, 3);
  for (std::int32_t k = 1; k <= 3; ++k) {
    m.wpairs.wpair_fn(k) = 10.0 * m.wpairs.wpair_wall(k);
    m.wpairs.wpair_us_y(k) = -1.0 * m.wpairs.wpair_wall(k);
  }
  // Sphere 1 comes to the floor, sphere 2 leaves wall 3.
  m.spheres.sphere_z(1) = 0.005;
  m.spheres.sphere_x(2) = 0.1;
  sphere_wall_list(m);
  ASSERT_EQ(m.wpairs.n_wpair, 3);
  const std::int32_t sphere[] = {1, 2, 2}, wall[] = {5, 1, 5};
  const double fn[] = {0.0, 10.0, 50.0};
  for (std::int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(m.wpairs.wpair_sphere(k), sphere[k - 1]);
    EXPECT_EQ(m.wpairs.wpair_wall(k), wall[k - 1]);
    EXPECT_EQ(m.wpairs.wpair_fn(k), fn[k - 1]);
    EXPECT_EQ(m.wpairs.wpair_us_y(k), -fn[k - 1] / 10.0);
  }
}

TEST(SphereWallList, MoreWallsThanMaxnbWpStopsTheRun) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 1, 10, 2);
  make_walls(m, 13);
  place(m, 1, 0.005, 0.005, 0.005, 0.02, 1);  // walls 1, 3, 5
  try {
    sphere_wall_list(m);
    FAIL() << "the run goes on";
  } catch (const platform::run_ended&) {
  }
  EXPECT_NE(c.console_text().find("... maxnb_Wp is too small ..."), std::string::npos) << c.console_text();
  EXPECT_EQ(m.wpairs.n_wpair, 2);
  EXPECT_EQ(m.wpairs.nwnb(1), 2);
}

// A grid of 3 x 3 x 3 cells of edge 0.1 from (0, 0, 0).
void make_grid(model& m) {
  cell_grid& g = m.grid;
  g.grid_x0 = g.grid_y0 = g.grid_z0 = 0.0;
  g.cell_size = 0.1;
  g.grid_nx = g.grid_ny = g.grid_nz = 3;
  g.cell_members.create(3, 3, 3, 30, 0);
  g.cell_count.create(3, 3, 3, 0);
  const std::int32_t cap = m.spheres.sphere_capacity;
  g.sphere_cell_ix.create(cap, 0);
  g.sphere_cell_iy.create(cap, 0);
  g.sphere_cell_iz.create(cap, 0);
}

TEST(CellBinning, EleventhSphereOfACellIsLeftOut) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 12);
  make_grid(m);
  for (std::int32_t i = 1; i <= 11; ++i) place(m, i, 0.15, 0.25, 0.05 + 0.001 * i, 0.01, i);
  place(m, 12, 0.05, 0.05, 0.05, 0.01, 12);
  m.grid.cell_members(2, 3, 1, 4) = 99;  // left from an earlier binning
  m.grid.cell_members(2, 3, 1, 11) = 0;
  bin_spheres_in_cells(m);
  EXPECT_EQ(m.grid.cell_count(2, 3, 1), 10);
  for (std::int32_t slot = 1; slot <= 10; ++slot) EXPECT_EQ(m.grid.cell_members(2, 3, 1, slot), slot);
  EXPECT_EQ(m.grid.cell_members(2, 3, 1, 11), 0);
  EXPECT_EQ(m.grid.sphere_cell_ix(11), 2);
  EXPECT_EQ(m.grid.sphere_cell_iy(11), 3);
  EXPECT_EQ(m.grid.sphere_cell_iz(11), 1);
  EXPECT_EQ(m.grid.cell_count(1, 1, 1), 1);
  EXPECT_EQ(m.grid.cell_members(1, 1, 1, 1), 12);
}

// A sphere less than one edge below the corner truncates to index 1 and is
// binned; spheres farther out keep their computed indices and enter no cell.
TEST(CellBinning, SpheresOutsideTheGridEnterNoCell) {
  const struct {
    double x, y, z;
    std::int32_t ix, iy, iz;
    bool binned;
  } cases[] = {
      {-0.05, 0.05, 0.05, 1, 1, 1, true},
      {-0.15, 0.05, 0.05, 0, 1, 1, false},
      {0.05, 0.35, 0.05, 1, 4, 1, false},
      {0.05, 0.05, 12.05, 1, 1, 121, false},
      {0.05, 0.05, 1e300, 1, 1, 2147483647, false},
      {0.25, 0.25, 0.25, 3, 3, 3, true},
  };
  captured_model c;
  model& m = c.m;
  const std::int32_t n = static_cast<std::int32_t>(std::size(cases));
  make_spheres(m, n);
  make_grid(m);
  for (std::int32_t i = 1; i <= n; ++i) place(m, i, cases[i - 1].x, cases[i - 1].y, cases[i - 1].z, 0.01, i);
  bin_spheres_in_cells(m);
  std::int32_t binned = 0;
  for (std::int32_t ix = 1; ix <= 3; ++ix)
    for (std::int32_t iy = 1; iy <= 3; ++iy)
      for (std::int32_t iz = 1; iz <= 3; ++iz) binned += m.grid.cell_count(ix, iy, iz);
  EXPECT_EQ(binned, 2);
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto& k = cases[i - 1];
    SCOPED_TRACE("sphere " + std::to_string(i));
    EXPECT_EQ(m.grid.sphere_cell_ix(i), k.ix);
    EXPECT_EQ(m.grid.sphere_cell_iy(i), k.iy);
    EXPECT_EQ(m.grid.sphere_cell_iz(i), k.iz);
    if (k.binned) {
      EXPECT_EQ(m.grid.cell_members(k.ix, k.iy, k.iz, 1), i);
    }
  }
}

TEST(CellBinning, NoSpheresClearsTheGrid) {
  captured_model c;
  model& m = c.m;
  make_spheres(m, 0);
  make_grid(m);
  m.grid.cell_members(1, 2, 3, 5) = 4;
  m.grid.cell_count(1, 2, 3) = 5;
  bin_spheres_in_cells(m);
  EXPECT_EQ(m.grid.cell_members(1, 2, 3, 5), 0);
  EXPECT_EQ(m.grid.cell_count(1, 2, 3), 0);
}

// Cells, counts and cell indices of every sphere after a binning.
std::vector<std::int32_t> binning_of(model& m) {
  cell_grid& g = m.grid;
  std::vector<std::int32_t> v;
  for (std::int32_t ix = 1; ix <= g.grid_nx; ++ix)
    for (std::int32_t iy = 1; iy <= g.grid_ny; ++iy)
      for (std::int32_t iz = 1; iz <= g.grid_nz; ++iz) {
        v.push_back(g.cell_count(ix, iy, iz));
        for (std::int32_t slot = 1; slot <= 30; ++slot) v.push_back(g.cell_members(ix, iy, iz, slot));
      }
  for (std::int32_t i = 1; i <= m.spheres.np; ++i)
    v.insert(v.end(), {g.sphere_cell_ix(i), g.sphere_cell_iy(i), g.sphere_cell_iz(i)});
  return v;
}

// Successive binnings of a moving bed (crowded cells, spheres leaving the
// grid) fill the cells exactly as a binning of a fresh grid does, also after
// the grid has been made anew with other extents.
TEST(CellBinning, RebinningAMovingBedEqualsBinningAFreshGrid) {
  captured_model c, fresh;
  const std::int32_t np = 120;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-0.05, 0.33);
  for (model* m : {&c.m, &fresh.m}) make_spheres(*m, np);
  make_grid(c.m);
  for (int binning = 0; binning < 4; ++binning) {
    SCOPED_TRACE("binning " + std::to_string(binning));
    if (binning == 3) {  // a grid of 4 x 2 x 5 cells in place of the 3 x 3 x 3
      cell_grid& g = c.m.grid;
      g.grid_nx = 4, g.grid_ny = 2, g.grid_nz = 5;
      g.cell_members.create(4, 2, 5, 30, 0);
      g.cell_count.create(4, 2, 5, 0);
    }
    for (std::int32_t i = 1; i <= np; ++i) {
      // A third of the spheres crowd into one corner cell.
      const bool crowd = i % 3 == 0;
      place(c.m, i, crowd ? 0.01 : u(gen), crowd ? 0.02 : u(gen), crowd ? 0.03 : u(gen), 0.01, i);
      place(fresh.m, i, c.m.spheres.sphere_x(i), c.m.spheres.sphere_y(i), c.m.spheres.sphere_z(i), 0.01, i);
    }
    fresh.m.grid = cell_grid{};
    make_grid(fresh.m);
    if (binning == 3) {
      cell_grid& g = fresh.m.grid;
      g.grid_nx = 4, g.grid_ny = 2, g.grid_nz = 5;
      g.cell_members.create(4, 2, 5, 30, 0);
      g.cell_count.create(4, 2, 5, 0);
    }
    bin_spheres_in_cells(c.m);
    bin_spheres_in_cells(fresh.m);
    EXPECT_EQ(binning_of(c.m), binning_of(fresh.m));
  }
}

// The particle step runs millions of times: once the lists have been built,
// rebuilding them allocates nothing, even when the bed spreads out.
TEST(NeighbourListRebuild, AllocatesNothingAfterTheFirstRebuild) {
  captured_model c;
  model& m = c.m;
  random_bed(m, 7, 400, 0.05, 40);
  make_walls(m, 13);
  make_grid(m);
  auto rebuild = [&] {
    bin_spheres_in_cells(m);
    sphere_sphere_list(m);
    sphere_wall_list(m);
  };
  rebuild();
  ASSERT_GT(m.pairs.n_pair, 0);
  for (std::int32_t i = 1; i <= m.spheres.np; ++i) {
    m.spheres.sphere_x(i) *= 3.0;
    m.spheres.sphere_y(i) *= 2.0;
  }
  const long before = allocation_count;
  rebuild();
  EXPECT_EQ(allocation_count - before, 0);
}

}  // namespace
