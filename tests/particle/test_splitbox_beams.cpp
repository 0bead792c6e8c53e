// The split box keeps no sphere-beam contact points as extra particles: its
// beam forces are those of the track box without them, and its snapshot
// frames hold the spheres alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

namespace {

// Four spheres beside two elements of a frame (one along x, one oblique):
// two pressing on their element, one within reach but clear of it, one
// listed but out of reach. Track or split storage.
void beam_bed(model& m, box_kind box, std::int32_t Cmode) {
  m.box = box;
  run_parameters& p = m.params;
  p.pi = 3.1415927f;
  p.Cmode = Cmode;
  p.young_modulus = 1e7;
  p.poisson_ratio = 0.25;
  p.rns = 0.5;
  p.rzs = 0.5;
  p.zs = 0.1;
  p.hertz_damping = 0.1;
  p.dtdem = 1e-5;
  p.mxnb = 4;
  p.maxnb_Wp = 2;
  p.maxnb_w = 4;

  beam_contact& b = m.beams;
  // Both counts are 2: the force routines work with the elements, and the snapshot frames built on
  // this bed show two cylinders. The allocation calls below receive nothing but the model, so the
  // counts and limits are filled in before them.
  b.n_beam_elem = b.n_beam_draw = 2;
  b.beam_radius = 0.003;
  b.beam_mat_a = 2e7;  // no routine sets them; given here so that the linear law acts
  b.beam_mat_b = 2600.0;
  b.beam_mat_c = 4e6;
  alloc_beam_pair_arrays(m);
  alloc_beam_element_arrays(m);
  for (auto* a : {&b.beam_rot_a, &b.beam_rot_b, &b.beam_rot_c, &b.beam_rot_d}) a->create(3, 3);
  for (auto* v : {&b.beam_vec_a, &b.probe_local, &b.beam_p1_local, &b.beam_p2_local, &b.beam_vec_e,
                  &b.beam_contact_point, &b.beam_vec_f, &b.beam_vec_g})
    v->create(3);

  frame_model& f = m.frame;
  f.element_count = 2;
  // The third column keeps the zero given here; the lines further down set only the two end nodes
  // of each element.
  f.elem_conn.create(2, 3, 0);
  for (auto* v : {&f.node_x, &f.node_y, &f.node_z}) v->create(4, 0.0);
  const double nodes[4][3] = {{0.1, 0.2, 0.3}, {0.7, 0.2, 0.3}, {0.0, 0.0, 0.0}, {0.4, 0.4, 0.2}};
  for (std::int32_t n = 1; n <= 4; ++n) {
    f.node_x(n) = nodes[n - 1][0];
    f.node_y(n) = nodes[n - 1][1];
    f.node_z(n) = nodes[n - 1][2];
  }
  f.elem_conn(1, 1) = 1, f.elem_conn(1, 2) = 2;
  f.elem_conn(2, 1) = 3, f.elem_conn(2, 2) = 4;

  sphere_state& s = m.spheres;
  // Count and capacity are equal, so the bed has no spare sphere slot. They must be set before the
  // allocation that follows.
  s.np = s.sphere_capacity = 4;
  // The split variant leaves bcontact_id empty, which the force test checks at its end. A bed
  // built this way therefore goes with sphere_beam_forces_splitbox, and one built by the other
  // branch with sphere_beam_forces.
  if (box == box_kind::split)
    alloc_sphere_arrays_splitbox(m);
  else
    alloc_sphere_arrays(m);
  alloc_wall_pair_arrays(m);
  m.clumps.NCL = 2;
  m.clumps.max_clump_size = 2;
  alloc_clump_arrays(m);
  alloc_sphere_cell_and_load_arrays(m);
  const double r = 0.005;
  // Contact begins at an axis distance of 0.003 + 0.005 = 0.008. Sphere 1 sits at 0.0079, an
  // overlap of 1e-4, and sphere 2 at 0.0085, a gap of 5e-4. Sphere 3 is offset by (0.0055,
  // -0.0055, 0), which is perpendicular to the direction (2, 2, 1) of element 2, so its distance
  // is 0.0055 * sqrt(2), about 0.00778. Sphere 4 is 0.02 away.
  const double c[4][3] = {{0.25, 0.2, 0.3 + 0.003 + r - 1e-4},  // on element 1 from above
                          {0.5, 0.2 - 0.0085, 0.3},             // within reach of element 1, clear
                          {0.1 + 0.0055, 0.1 - 0.0055, 0.05},   // on element 2 from the side
                          {0.6, 0.2, 0.3 + 0.02}};              // listed, out of reach
  for (std::int32_t i = 1; i <= 4; ++i) {
    s.sphere_x(i) = c[i - 1][0];
    s.sphere_y(i) = c[i - 1][1];
    s.sphere_z(i) = c[i - 1][2];
    s.sphere_d(i) = 2 * r;
    s.sphere_vx(i) = 0.01 * i;
    s.sphere_vy(i) = -0.02;
    s.sphere_vz(i) = -0.03 * i;
    s.sphere_wx(i) = 2.0;
    s.sphere_wz(i) = -1.0 * i;
    s.sphere_clump(i) = i <= 2 ? 1 : 2;
  }
  m.clumps.clump_x(1) = 0.3, m.clumps.clump_y(1) = 0.2, m.clumps.clump_z(1) = 0.31;
  m.clumps.clump_x(2) = 0.2, m.clumps.clump_y(2) = 0.1, m.clumps.clump_z(2) = 0.1;

  beam_pair_list& l = m.bpairs;
  // Entries are (element, sphere), grouped by element. Spheres 1, 2 and 4 are listed with element
  // 1, then spheres 3 and 1 with element 2. The last pair is far out of reach, so sphere 1 has one
  // pair that acts and one that does not.
  const std::int32_t pairs[5][2] = {{1, 1}, {1, 2}, {1, 4}, {2, 3}, {2, 1}};
  for (const auto& pr : pairs) {
    // The list is appended to, so n_bpair has to be zero on entry. nbnb is kept in step and ends
    // at 3 for element 1 and 2 for element 2.
    ++l.n_bpair;
    l.bpair_elem(l.n_bpair) = pr[0];
    l.bpair_sphere(l.n_bpair) = pr[1];
    ++l.nbnb(pr[0]);
  }
}

// Advances the sphere centres by one explicit step of dtdem; velocities and clump centres stay as
// they are. A step moves a sphere by about 1e-6 at most, far less than the 5e-4 gap of sphere 2,
// so the same pairs stay in reach throughout the test.
void move_spheres(model& m) {
  sphere_state& s = m.spheres;
  for (std::int32_t i = 1; i <= s.np; ++i) {
    s.sphere_x(i) = s.sphere_x(i) + s.sphere_vx(i) * m.params.dtdem;
    s.sphere_y(i) = s.sphere_y(i) + s.sphere_vy(i) * m.params.dtdem;
    s.sphere_z(i) = s.sphere_z(i) + s.sphere_vz(i) * m.params.dtdem;
  }
}

// Two models with equal input are stepped side by side, one per storage kind. Moving the spheres
// between force calls gives values carried from one step to the next a chance to differ.
TEST(SplitBoxBeamForces, SameForcesHistoryAndNodalLoadsAsTheTrackBoxWithoutContactPoints) {
  for (const std::int32_t Cmode : {1, 2}) {
    SCOPED_TRACE("Cmode " + std::to_string(Cmode));
    captured_model split, track;
    beam_bed(split.m, box_kind::split, Cmode);
    beam_bed(track.m, box_kind::track, Cmode);
    for (int step = 1; step <= 4; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      sphere_beam_forces_splitbox(split.m);
      sphere_beam_forces(track.m);
      const model& a = split.m;
      const model& b = track.m;
      for (std::int32_t k = 1; k <= 2; ++k) {
        // Comparisons are exact, without tolerance, so the two routines have to agree to the last
        // bit. Reordering a sum in just one of them can make this fail.
        EXPECT_EQ(a.clumps.clump_fx(k), b.clumps.clump_fx(k));
        EXPECT_EQ(a.clumps.clump_fy(k), b.clumps.clump_fy(k));
        EXPECT_EQ(a.clumps.clump_fz(k), b.clumps.clump_fz(k));
        EXPECT_EQ(a.clumps.clump_mx(k), b.clumps.clump_mx(k));
        EXPECT_EQ(a.clumps.clump_my(k), b.clumps.clump_my(k));
        EXPECT_EQ(a.clumps.clump_mz(k), b.clumps.clump_mz(k));
      }
      for (std::int32_t e = 1; e <= a.bpairs.n_bpair; ++e) {
        EXPECT_EQ(a.bpairs.bpair_fn(e), b.bpairs.bpair_fn(e));
        EXPECT_EQ(a.bpairs.bpair_ft(e), b.bpairs.bpair_ft(e));
        EXPECT_EQ(a.bpairs.bpair_vn(e), b.bpairs.bpair_vn(e));
        EXPECT_EQ(a.bpairs.bpair_vt(e), b.bpairs.bpair_vt(e));
        EXPECT_EQ(a.bpairs.bpair_us_x(e), b.bpairs.bpair_us_x(e));
        EXPECT_EQ(a.bpairs.bpair_us_y(e), b.bpairs.bpair_us_y(e));
        EXPECT_EQ(a.bpairs.bpair_us_z(e), b.bpairs.bpair_us_z(e));
      }
      // Pairs 1, 2 and 4 are in reach.
      ASSERT_EQ(a.loads.n_load_rec, 3);
      ASSERT_EQ(b.loads.n_load_rec, 3);
      // Records are compared by position, so their order has to match as well as their content.
      // Pair 2 has a record although its sphere is clear of the beam.
      for (std::int32_t r = 1; r <= a.loads.n_load_rec; ++r) {
        EXPECT_EQ(a.loads.load_elem(r), b.loads.load_elem(r));
        for (int q = 1; q <= 3; ++q)
          for (int n = 1; n <= 2; ++n) EXPECT_EQ(a.loads.load_nodal(q, n, r), b.loads.load_nodal(q, n, r));
      }
      move_spheres(split.m);
      move_spheres(track.m);
    }
    // A pressed pair must carry force; otherwise the equalities above could hold with zeros on
    // both sides. Pair 3 is sphere 4, listed but out of reach.
    EXPECT_GT(split.m.bpairs.bpair_fn(1), 0.0);
    EXPECT_EQ(split.m.bpairs.bpair_fn(3), 0.0);
    // A contact point is numbered np plus the pair number, here 4 + 3 = 7, even for a pair out of
    // reach.
    EXPECT_EQ(track.m.beams.bcontact_id(3), 4 + 3);
    EXPECT_EQ(split.m.beams.bcontact_id.size(), 0);
  }
}

// A frame without elements (loadbox): every step clears the load records.
TEST(SplitBoxBeamForces, WithoutElementsEveryStepLeavesNoLoadRecord) {
  captured_model cm;
  model& m = cm.m;
  m.box = box_kind::split;
  m.beams.n_beam_elem = 0;
  m.spheres.np = m.spheres.sphere_capacity = 3;
  alloc_beam_pair_arrays(m);
  alloc_sphere_arrays_splitbox(m);
  alloc_sphere_cell_and_load_arrays(m);
  m.loads.n_load_rec = 2;
  m.loads.load_elem(2) = 5;
  // This stale value lies in record 3, beyond the count of 2 set above. Clearing only the counted
  // records would leave it behind, so the check below runs over all three.
  m.loads.load_nodal(3, 2, 3) = 1.5;
  sphere_beam_forces_splitbox(m);
  EXPECT_EQ(m.loads.n_load_rec, 0);
  for (std::int32_t r = 1; r <= 3; ++r) {
    EXPECT_EQ(m.loads.load_elem(r), 0);
    for (int q = 1; q <= 3; ++q)
      for (int n = 1; n <= 2; ++n) EXPECT_EQ(m.loads.load_nodal(q, n, r), 0.0);
  }
}

// Opens one file per unit in a scratch directory, to be constructed before a snapshot is written.
// Reading a unit back closes it first so that its buffered output reaches the file; call lines
// only when writing to that unit is finished.
struct snapshot_files {
  std::string dir;
  snapshot_files(model& m, const std::string& name) : dir(scratch_dir(name)) {
    for (int unit : {7, 15, 16, 35, 36})
      platform::open_unit(m.io, unit, dir + "/unit" + std::to_string(unit) + ".txt", platform::file_status::replace);
  }
  std::vector<std::string> lines(model& m, int unit) const {
    platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/unit" + std::to_string(unit) + ".txt"));
  }
};

// The beam bed in the split box seen from the view-box centre (0.3, 0.2,
// 0.15), after one step of beam forces: five listed sphere-beam pairs, two
// loaded sphere-sphere pairs and one wall contact.
void snapshot_bed(model& m) {
  // Comes first because it allocates the pair and wall contact arrays filled below.
  beam_bed(m, box_kind::split, 2);
  run_parameters& p = m.params;
  p.mm_per_m = 1000;
  p.box_xc = 0.3;
  p.box_yc = 0.2;
  p.box_zc = 0.15;
  p.d2 = 0.001;
  m.steps.ITIMEfem = 60000;
  m.walls.NP3 = 8;
  alloc_wall_points(m);
  m.walls.xpoint(2) = 1.0;
  m.walls.ypoint(2) = 1.0;
  m.walls.zpoint(2) = 1.0;
  // Gives the beam pairs real forces, so a frame without them shows that loaded beam pairs are
  // left out too.
  sphere_beam_forces_splitbox(m);

  sphere_pair_list& l = m.pairs;
  l.n_pair = 3;
  const std::int32_t pi[3] = {1, 1, 3}, pj[3] = {3, 4, 4};
  // Pair (1,4) has zero normal force and is dropped from the chains despite its tangential 0.25.
  // The negative force of (3,4) counts as loaded.
  const double fn[3] = {2.0, 0.0, -0.5};
  for (int k = 1; k <= 3; ++k) {
    l.pair_i(k) = pi[k - 1];
    l.pair_j(k) = pj[k - 1];
    l.pair_fn(k) = fn[k - 1];
    l.pair_ft(k) = 0.25;
  }
  wall_set& w = m.walls;
  w.n_wall_contact = 1;
  w.wcontact_x(1) = 0.25;
  w.wcontact_y(1) = 0.2;
  w.wcontact_z(1) = 0.0;
  w.wcontact_fn(1) = 3.0;
  w.wcontact_ft(1) = 0.5;
  w.wcontact_sphere(1) = 1;
}

TEST(SplitBoxSnapshots, SphereFrameHoldsExactlyTheSpheresWhateverTheBeamPairs) {
  captured_model cm;
  model& m = cm.m;
  snapshot_bed(m);
  ASSERT_EQ(m.bpairs.n_bpair, 5);
  snapshot_files files(m, "splitbox_sphere_snapshot");
  write_sphere_snapshot_splitbox(m, 15);

  const std::vector<std::string> frame = files.lines(m, 15);
  ASSERT_EQ(frame.size(), 1u + 2u + 4u);  // header, two cylinders, np spheres
  EXPECT_EQ(frame[0], "        60000           4           2           0");
  EXPECT_EQ(frame[1],
            "         1  cylinder   -200.000  150.000    0.000    3.000  400.000  150.000    0.000    3.000");
  for (std::int32_t i = 1; i <= 4; ++i)
    EXPECT_EQ(frame[static_cast<std::size_t>(2 + i)].substr(0, 10), std::string(9, ' ') + std::to_string(i));
  // Sphere 1 about the view-box centre in mm, in the order x, z, y: (0.25 - 0.3) * 1000 = -50,
  // (0.3079 - 0.15) * 1000 = 157.9 and (0.2 - 0.2) * 1000 = 0.
  EXPECT_EQ(frame[3].substr(10, 36), "      -50.00      157.90        0.00");

  // The force chains: the two loaded sphere-sphere pairs alone.
  const std::vector<std::string> chains = {
      "            0           2",
      "         1         1         3        2.00        0.25",
      "         2         3         4       -0.50        0.25",
  };
  EXPECT_EQ(files.lines(m, 16), chains);
  EXPECT_EQ(files.lines(m, 7).size(), 1u);
}

TEST(SplitBoxSnapshots, WallFrameAnnouncesTheSpheresAndHoldsTheWallContactsAfterThem) {
  captured_model cm;
  model& m = cm.m;
  snapshot_bed(m);
  snapshot_files files(m, "splitbox_wall_snapshot");
  write_wall_snapshot(m, 35);
  const std::vector<std::string> frame = files.lines(m, 35);
  ASSERT_EQ(frame.size(), 1u + 2u + 4u + 1u);
  EXPECT_EQ(frame[0], "        60000           4           2           0");
  // The wall contact follows the four spheres as particle 5, although the header announces 4. Its
  // z of 0 becomes (0 - 0.15) * 1000 = -150. The last chain row below refers to it by that number,
  // paired with sphere 1.
  EXPECT_EQ(frame[7].substr(0, 46), "         5      -50.00     -150.00        0.00");
  const std::vector<std::string> chains = {
      "            0           3",
      "         1         1         3        2.00        0.25",
      "         2         3         4       -0.50        0.25",
      "         3         5         1        3.00        0.50",
  };
  EXPECT_EQ(files.lines(m, 36), chains);

  // The track box announces its contact points in the same header.
  m.box = box_kind::track;
  // Unit 35 was closed by the read above, so a new set of files is opened before the second frame.
  snapshot_files again(m, "splitbox_wall_snapshot_track");
  write_wall_snapshot(m, 35);
  // Only the box kind has changed, and the count rises from 4 to np + n_bpair = 4 + 5 = 9.
  EXPECT_EQ(again.lines(m, 35).at(0), "        60000           9           2           0");
}

}  // namespace
