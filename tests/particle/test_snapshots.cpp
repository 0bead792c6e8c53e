// Snapshot frames of a small hand-made bed, read back from the files and
// checked record by record against hand-computed lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

namespace {

// Three spheres in a box from (0, 0, 0) to (0.4, 1.0, 0.3) with d2 = 0.01,
// one beam element, one sphere-beam pair and two wall contacts.
//   sphere 1 (0.046, 0.2, 0.05), clump 1, inside the interior box
//   sphere 2 (0.028, 0.2, 0.05), clump 2, inside
//   sphere 3 (0.010, 0.2, 0.05), clump 2, exactly on the shrunk face x = 0.01
// Pairs: (1,2) fn 5 loaded; (1,3) fn 1e-10 in double, just below the
// single-precision threshold; (2,3) fn -0.5, pulling but loaded.
void build_bed(model& m) {
  run_parameters& p = m.params;
  p.mm_per_m = 1000;
  p.box_xc = 0.2;
  p.box_yc = 0.5;
  p.box_zc = 0.1;
  p.d2 = 0.01;

  wall_set& w = m.walls;
  w.NP3 = 2;
  w.xpoint.create(2);
  w.ypoint.create(2);
  w.zpoint.create(2);
  w.xpoint(2) = 0.4;
  w.ypoint(2) = 1.0;
  w.zpoint(2) = 0.3;

  sphere_state& s = m.spheres;
  const int cap = 4;
  s.np = 3;
  s.sphere_capacity = cap;
  for (auto* a : {&s.sphere_x, &s.sphere_y, &s.sphere_z, &s.sphere_vx, &s.sphere_vy, &s.sphere_vz,
                  &s.sphere_wx, &s.sphere_wy, &s.sphere_wz, &s.sphere_d, &s.sphere_aux_a,
                  &s.sphere_aux_b, &s.sphere_aux_c, &s.sphere_tag})
    a->create(cap, 0.0);
  s.sphere_clump.create(3);
  const double xs[3] = {0.046, 0.028, 0.010};
  for (int i = 1; i <= 3; ++i) {
    s.sphere_x(i) = xs[i - 1];
    s.sphere_y(i) = 0.2;
    s.sphere_z(i) = 0.05;
    s.sphere_d(i) = 0.02;
    s.sphere_tag(i) = 10.0 + i;
  }
  s.sphere_vx(1) = 0.001;
  s.sphere_vy(1) = -0.002;
  s.sphere_vz(1) = 0.003;
  s.sphere_wx(1) = 7.0;  // not written
  s.sphere_wy(1) = 0.5;
  s.sphere_wz(1) = -0.25;
  s.sphere_aux_a(1) = 1.5;
  s.sphere_aux_b(1) = 2.5;
  s.sphere_aux_c(1) = 3.5;
  s.sphere_clump(1) = 1;
  s.sphere_clump(2) = 2;
  s.sphere_clump(3) = 2;
  m.clumps.NCL = 3;  // clump 3 has no contact and stays out of the average

  sphere_pair_list& pl = m.pairs;
  pl.n_pair = 3;
  for (auto* a : {&pl.pair_i, &pl.pair_j}) a->create(8, 0);
  for (auto* a : {&pl.pair_fn, &pl.pair_ft}) a->create(8, 0.0);
  const int pi[3] = {1, 1, 2}, pj[3] = {2, 3, 3};
  const double fn[3] = {5.0, 1e-10, -0.5}, ft[3] = {1.25, 0.75, 0.0};
  for (int k = 1; k <= 3; ++k) {
    pl.pair_i(k) = pi[k - 1];
    pl.pair_j(k) = pj[k - 1];
    pl.pair_fn(k) = fn[k - 1];
    pl.pair_ft(k) = ft[k - 1];
  }

  // One sphere-beam pair: sphere 2, extra particle np + 1 = 4.
  beam_pair_list& bp = m.bpairs;
  bp.n_bpair = 1;
  bp.bpair_fn.create(2, 0.0);
  bp.bpair_ft.create(2, 0.0);
  bp.bpair_fn(1) = 0.75;
  bp.bpair_ft(1) = 0.3;
  beam_contact& b = m.beams;
  b.bcontact_sphere.create(cap, 0);
  b.bcontact_id.create(cap, 0);
  for (auto* a : {&b.bcontact_x, &b.bcontact_y, &b.bcontact_z}) a->create(2 * cap, 0.0);
  b.bcontact_sphere(1) = 2;
  b.bcontact_id(1) = 4;
  b.bcontact_x(4) = 0.25;
  b.bcontact_y(4) = 0.6;
  b.bcontact_z(4) = 0.15;

  // One beam from (0, 0.5, 0.2) to (0.4, 0.5, 0.2), radius 3 mm.
  b.n_beam_draw = 1;
  b.beam_radius = 0.003;
  frame_model& f = m.frame;
  f.elem_conn.create(1, 3);
  f.elem_conn(1, 1) = 1;
  f.elem_conn(1, 2) = 2;
  f.elem_conn(1, 3) = 0;
  for (auto* a : {&f.node_x, &f.node_y, &f.node_z}) a->create(2, 0.0);
  f.node_x(2) = 0.4;
  f.node_y(1) = f.node_y(2) = 0.5;
  f.node_z(1) = f.node_z(2) = 0.2;

  // Two wall contacts: sphere 3 on the x = 0 wall, sphere 2 on the bottom.
  w.n_wall_contact = 2;
  for (auto* a : {&w.wcontact_x, &w.wcontact_y, &w.wcontact_z, &w.wcontact_fn, &w.wcontact_ft})
    a->create(6, 0.0);
  w.wcontact_sphere.create(6, 0);
  w.wcontact_y(1) = 0.2;
  w.wcontact_z(1) = 0.05;
  w.wcontact_sphere(1) = 3;
  w.wcontact_fn(1) = 2.5;
  w.wcontact_ft(1) = 0.5;
  w.wcontact_x(2) = 0.028;
  w.wcontact_y(2) = 0.2;
  w.wcontact_sphere(2) = 2;
  w.wcontact_fn(2) = 1.0;
}

struct snapshot_files {
  std::string dir;
  explicit snapshot_files(model& m, const std::string& name) : dir(scratch_dir(name)) {
    for (int unit : {7, 15, 16, 35, 36})
      platform::open_unit(m.io, unit, dir + "/unit" + std::to_string(unit) + ".txt",
                          platform::file_status::replace);
  }
  std::vector<std::string> lines(model& m, int unit) const {
    platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/unit" + std::to_string(unit) + ".txt"));
  }
};

const std::string cylinder_1 =
    "         1  cylinder   -200.000  100.000    0.000    3.000  200.000  100.000    0.000    3.000";
// Spheres: position x, z, y about the view-box centre; diameter; velocity x,
// y, z; clump; wy, wz; the three restored values; tag.
const std::string sphere_1 =
    "         1     -154.00      -50.00     -300.00       20.00        1.00       -2.00        3.00"
    "           1        0.50       -0.25        1.50        2.50        3.50       11.00";
const std::string sphere_2 =
    "         2     -172.00      -50.00     -300.00       20.00        0.00        0.00        0.00"
    "           2        0.00        0.00        0.00        0.00        0.00       12.00";
const std::string sphere_3 =
    "         3     -190.00      -50.00     -300.00       20.00        0.00        0.00        0.00"
    "           2        0.00        0.00        0.00        0.00        0.00       13.00";
const std::string six_zeros =
    "        0.00        0.00        0.00        0.00        0.00        0.00";
const std::string four_zeros = "        0.00        0.00        0.00        0.00";

TEST(SphereSnapshot, HandMadeBedFieldByField) {
  captured_model cm;
  model& m = cm.m;
  build_bed(m);
  m.steps.ITIMEfem = 200;
  snapshot_files files(m, "sphere_snapshot_bed");
  write_sphere_snapshot(m, 15);

  // Header announces the spheres and the one contact point; one cylinder.
  const std::vector<std::string> expect15 = {
      "          200           4           1           0",
      cylinder_1,
      sphere_1,
      sphere_2,
      sphere_3,
      // Contact point of pair 1 stored at np + 1; np in the integer field.
      "         4       50.00       50.00      100.00" + four_zeros + "           3" + six_zeros,
  };
  EXPECT_EQ(files.lines(m, 15), expect15);

  // Two loaded pairs numbered 1, 2 (the 1e-10 pair is skipped), then the beam
  // row numbered after the whole list of three pairs.
  const std::vector<std::string> expect16 = {
      "            0           3",
      "         1         1         2        5.00        1.25",
      "         2         2         3       -0.50        0.00",
      "         4         2         4        0.75        0.30",
  };
  EXPECT_EQ(files.lines(m, 16), expect16);

  // Overlap 2 mm on both loaded pairs. Interior-box contacts: clump 1 once
  // (sphere 1), clump 2 twice (sphere 2 in both pairs; sphere 3 lies on the
  // shrunk face and does not count); clump 3 none: 3 / 2 = 1.5.
  EXPECT_NEAR(m.params.mean_overlap, 0.002, 1e-15);
  EXPECT_EQ(m.params.coord_number, 1.5);
  const std::vector<std::string> expect7 = {
      " it=          0 Mean overlap (mm):   2.0000 Coor. NO.   1.5000"};
  EXPECT_EQ(files.lines(m, 7), expect7);
}

TEST(WallSnapshot, AnnouncesBeamPointsButHoldsWallContacts) {
  captured_model cm;
  model& m = cm.m;
  build_bed(m);
  m.steps.ITIMEfem = 400;
  snapshot_files files(m, "wall_snapshot_bed");
  write_wall_snapshot(m, 35);

  // np + n_bpair = 4 announced, np + n_wall_contact = 5 particle records.
  const std::vector<std::string> expect35 = {
      "          400           4           1           0",
      cylinder_1,
      sphere_1,
      sphere_2,
      sphere_3,
      "         4     -200.00      -50.00     -300.00" + four_zeros + "           0" + six_zeros,
      "         5     -172.00     -100.00     -300.00" + four_zeros + "           0" + six_zeros,
  };
  EXPECT_EQ(files.lines(m, 35), expect35);

  // Loaded pairs numbered from 1, then the wall contacts numbered c + k with
  // the contact point's particle number and the sphere.
  const std::vector<std::string> expect36 = {
      "            0           4",
      "         1         1         2        5.00        1.25",
      "         2         2         3       -0.50        0.00",
      "         3         4         3        2.50        0.50",
      "         4         5         2        1.00        0.00",
  };
  EXPECT_EQ(files.lines(m, 36), expect36);

  // The wall frame writes nothing on the sphere snapshot's files.
  EXPECT_TRUE(files.lines(m, 7).empty());
  EXPECT_TRUE(files.lines(m, 16).empty());
  EXPECT_TRUE(files.lines(m, 15).empty());
}

TEST(SphereSnapshot, BeforeTheFirstStepNothingIsLoaded) {
  captured_model cm;
  model& m = cm.m;
  build_bed(m);
  for (int k = 1; k <= m.pairs.n_pair; ++k) m.pairs.pair_fn(k) = 0.0;
  m.bpairs.bpair_fn(1) = 0.0;
  m.bpairs.bpair_ft(1) = 0.0;
  m.steps.ITIMEfem = 0;
  snapshot_files files(m, "sphere_snapshot_first");
  write_sphere_snapshot(m, 15);
  write_wall_snapshot(m, 35);

  EXPECT_EQ(files.lines(m, 15).at(0), "            0           4           1           0");
  EXPECT_EQ(files.lines(m, 35).at(0), "            0           4           1           0");
  const std::vector<std::string> expect16 = {"            0           1",
                                             "         4         2         4        0.00        0.00"};
  EXPECT_EQ(files.lines(m, 16), expect16);
  const std::vector<std::string> expect36 = {"            0           2",
                                             "         1         4         3        2.50        0.50",
                                             "         2         5         2        1.00        0.00"};
  EXPECT_EQ(files.lines(m, 36), expect36);
  EXPECT_EQ(m.params.mean_overlap, 0.0);
  EXPECT_EQ(m.params.coord_number, 0.0);
  const std::vector<std::string> expect7 = {
      " it=          0 Mean overlap (mm):   0.0000 Coor. NO.   0.0000"};
  EXPECT_EQ(files.lines(m, 7), expect7);
}

TEST(SphereSnapshot, NoBeamElementsNoCylindersNoContactPoints) {
  captured_model cm;
  model& m = cm.m;
  build_bed(m);
  m.beams.n_beam_draw = 0;
  m.bpairs.n_bpair = 0;
  snapshot_files files(m, "sphere_snapshot_nobeams");
  write_sphere_snapshot(m, 15);
  const std::vector<std::string> expect15 = {"            0           3           0           0",
                                             sphere_1, sphere_2, sphere_3};
  EXPECT_EQ(files.lines(m, 15), expect15);
  const std::vector<std::string> expect16 = {
      "            0           2",
      "         1         1         2        5.00        1.25",
      "         2         2         3       -0.50        0.00",
  };
  EXPECT_EQ(files.lines(m, 16), expect16);
}

// Overlap of two spheres of diameter 3/32 whose centres are 5/64 apart along
// a 3-4-5 diagonal in x and z: every term is exact in binary, so the stored
// mean is exactly 1/64 and the listing shows 15.6250 mm.
TEST(SphereSnapshot, MeanOverlapUsesAllThreeComponents) {
  captured_model cm;
  model& m = cm.m;
  build_bed(m);
  m.pairs.n_pair = 1;
  m.bpairs.n_bpair = 0;
  m.spheres.sphere_x(1) = 0.125;
  m.spheres.sphere_x(2) = 0.125 + 3.0 / 64;
  m.spheres.sphere_z(1) = 0.125;
  m.spheres.sphere_z(2) = 0.125 - 4.0 / 64;
  m.spheres.sphere_y(1) = m.spheres.sphere_y(2) = 0.25;
  m.spheres.sphere_d(1) = m.spheres.sphere_d(2) = 3.0 / 32;
  snapshot_files files(m, "sphere_snapshot_overlap");
  write_sphere_snapshot(m, 15);
  EXPECT_EQ(m.params.mean_overlap, 1.0 / 64);
  EXPECT_EQ(m.params.coord_number, 1.0);
  const std::vector<std::string> expect7 = {
      " it=          0 Mean overlap (mm):  15.6250 Coor. NO.   1.0000"};
  EXPECT_EQ(files.lines(m, 7), expect7);
}

// The loaded-pair test compares |fn| with the single-precision 1e-10
// (1.000000013351432e-10).
TEST(SphereSnapshot, LoadedPairThreshold) {
  struct row {
    double fn;
    bool loaded;
  };
  const row rows[] = {{0.0, false},         {1e-10, false},  {-1e-10, false},
                      {1.0000001e-10, true}, {-2e-10, true}, {1.0000000133514e-10, false},
                      {1e-3, true}};
  for (const row& r : rows) {
    captured_model cm;
    model& m = cm.m;
    build_bed(m);
    m.pairs.n_pair = 1;
    m.pairs.pair_fn(1) = r.fn;
    m.bpairs.n_bpair = 0;
    snapshot_files files(m, "sphere_snapshot_threshold");
    write_sphere_snapshot(m, 15);
    write_wall_snapshot(m, 35);
    const std::vector<std::string> chain = files.lines(m, 16);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain[0], r.loaded ? "            0           1" : "            0           0")
        << "fn = " << r.fn;
    EXPECT_EQ(chain.size(), r.loaded ? 2u : 1u) << "fn = " << r.fn;
    EXPECT_EQ(files.lines(m, 36).at(0),
              r.loaded ? "            0           3" : "            0           2")
        << "fn = " << r.fn;
  }
}

// Sphere 1 is moved about one face of the interior box at a time; sphere 2
// (same clump, well inside) is its loaded partner, so the coordination number
// is the number of the pair's spheres counted inside: 2 or 1.
TEST(SphereSnapshot, InteriorBoxIsStrict) {
  const double d2 = 0.01;
  const double lo[3] = {0.0 + d2, 0.0 + d2, 0.0 + d2};
  const double hi[3] = {0.4 - d2, 1.0 - d2, 0.3 - d2};
  const double centre[3] = {0.2, 0.5, 0.15};
  struct row {
    int axis;
    double value;
    bool inside;
  };
  std::vector<row> rows;
  for (int a = 0; a < 3; ++a) {
    rows.push_back({a, lo[a], false});
    rows.push_back({a, std::nextafter(lo[a], 1.0), true});
    rows.push_back({a, lo[a] - 0.005, false});
    rows.push_back({a, hi[a], false});
    rows.push_back({a, std::nextafter(hi[a], 0.0), true});
    rows.push_back({a, hi[a] + 0.005, false});
  }
  for (const row& r : rows) {
    captured_model cm;
    model& m = cm.m;
    build_bed(m);
    m.pairs.n_pair = 1;
    m.bpairs.n_bpair = 0;
    m.spheres.sphere_clump(1) = 2;
    double pos[3] = {centre[0], centre[1], centre[2]};
    pos[r.axis] = r.value;
    m.spheres.sphere_x(1) = pos[0];
    m.spheres.sphere_y(1) = pos[1];
    m.spheres.sphere_z(1) = pos[2];
    m.spheres.sphere_x(2) = centre[0];
    m.spheres.sphere_y(2) = centre[1];
    m.spheres.sphere_z(2) = centre[2];
    snapshot_files files(m, "sphere_snapshot_interior");
    write_sphere_snapshot(m, 15);
    EXPECT_EQ(m.params.coord_number, r.inside ? 2.0 : 1.0)
        << "axis " << r.axis << " value " << r.value;
  }
}

// The per-clump counts start from zero at every snapshot and their scratch is
// reused, not reallocated.
TEST(SphereSnapshot, RepeatedSnapshotsReuseTheClumpCounts) {
  captured_model cm;
  model& m = cm.m;
  build_bed(m);
  snapshot_files files(m, "sphere_snapshot_repeat");
  write_sphere_snapshot(m, 15);
  const std::int32_t* first = m.work.clump_contact_count.data();
  for (int k = 0; k < 3; ++k) write_sphere_snapshot(m, 15);
  EXPECT_EQ(m.work.clump_contact_count.data(), first);
  EXPECT_EQ(m.params.coord_number, 1.5);
  const std::vector<std::string> listing = files.lines(m, 7);
  ASSERT_EQ(listing.size(), 4u);
  for (const std::string& line : listing)
    EXPECT_EQ(line, " it=          0 Mean overlap (mm):   2.0000 Coor. NO.   1.5000");
}

}  // namespace
