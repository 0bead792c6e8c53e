// The particle step and the load control of the split box: the sparse dump
// schedule, the ramps that move no wall point but the platen, the shear of
// the upper box alone, and a small bed stepped through the stages.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "particle/particle.hpp"
#include "particle/particle_step.hpp"
#include "support/allocation_count.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::allocation_count;
using testing_support::captured_model;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

TEST(SplitBoxStepSchedule, DumpsEvery30000StepsFromTheEndOfThePreparatoryStages) {
  auto dumps = [](std::int32_t L) {
    std::vector<std::int32_t> at;
    for (std::int32_t it = 1; it <= 125000; ++it)
      if (dump_due_splitbox(it, 0, L)) at.push_back(it);
    return at;
  };
  EXPECT_EQ(dumps(20000), (std::vector<std::int32_t>{60000, 90000, 120000}));
  // 3L = 45000 is no multiple of 30000.
  EXPECT_EQ(dumps(15000), (std::vector<std::int32_t>{60000, 90000, 120000}));
  EXPECT_EQ(dumps(10000), (std::vector<std::int32_t>{30000, 60000, 90000, 120000}));
}

// The split box of a deck with origin 0, box_dx 0.25, box_ly 0.6 and box_lz
// 0.45, as its deck reader leaves it, with the platen mass 10 kg; the loading
// files open in a scratch directory.
struct split_box {
  captured_model cm;
  model& m = cm.m;
  std::string dir;
  split_box(const std::string& name, std::int32_t L) : dir(scratch_dir(name)) {
    m.box = box_kind::split;
    m.params.pi = 3.1415927f;
    m.params.dtdem = 1e-5;
    m.steps.stable_third_steps = L;
    m.steps.cycle_steps = 1000;
    m.steps.ncyc = 1;
    wall_set& w = m.walls;
    w.Nwall = 11;
    w.NP3 = 8;
    alloc_wall_arrays(m);
    alloc_wall_points(m);
    w.box_lx = 0.25;
    w.box_ly = 0.6;
    w.box_lz = 0.45;
    w.box_dx = 0.25;
    w.platen_mass = 10.0;
    w.load_type = 1;
    w.load_min = 50.0;
    w.load_max = 150.0;
    w.load_period = 0.36f;
    const double pts[8][3] = {{0, 0, 0},   {0.25, 0.6, 0.9}, {0, 0, 0.9}, {0.25, 0.6, 0.9},
                              {0, 0, 0.45}, {0.25, 0, 0},    {0, 0, 0.26f}, {0.25, 0, 0.26f}};
    for (int k = 1; k <= 8; ++k) {
      w.xpoint(k) = pts[k - 1][0];
      w.ypoint(k) = pts[k - 1][1];
      w.zpoint(k) = pts[k - 1][2];
    }
    const auto replace = platform::file_status::replace;
    platform::open_unit(m.io, 28, dir + "/Force_Displacement.dat", replace);
    platform::open_unit(m.io, 38, dir + "/Disp_Max.dat", replace);
    platform::open_unit(m.io, 48, dir + "/Disp_Min.dat", replace);
  }
  std::vector<std::string> lines(int unit, const std::string& file) {
    platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/" + file));
  }
};

void give_spheres(model& m, std::int32_t np) {
  m.spheres.np = m.spheres.sphere_capacity = np;
  alloc_sphere_arrays_splitbox(m);
}

// In the ramp-up the top wall 11 gathers velocity under the bed's push, the
// ramp load and its weight, but no wall point moves and no bed top is
// sought; the side walls' top Z2 is kept above Z5. The platen height Z3
// first moves at step L, in the ramp-down, carried by that velocity.
TEST(SplitBoxLoadControl, RampUpMovesNoWallPointAndTheRampDownMovesThePlatenAlone) {
  struct ramp_case {
    double Z2, Z4;
    double Z2_after;
  };
  for (const ramp_case& k : {ramp_case{0.9, 0.9, 0.9}, ramp_case{0.3, 0.4, 0.45}}) {
    SCOPED_TRACE(k.Z2);
    const std::int32_t L = 40;
    split_box box("splitbox_ramps", L);
    model& m = box.m;
    wall_set& w = m.walls;
    give_spheres(m, 1);
    m.spheres.sphere_z(1) = 0.2;  // a bed top the track box would seek
    m.spheres.sphere_d(1) = 0.02;
    w.zpoint(2) = k.Z2;
    w.zpoint(4) = k.Z4;
    const double Z3 = w.zpoint(3);
    w.wall_fz(11) = 30.0;
    double v = 0.0;
    for (std::int32_t it = 0; it < L; ++it) {
      m.steps.ITIMEfem = it;
      loading_control_splitbox(m);
      v = v + 1e-5 * (30.0 - it * 50.0 / L - 9.8f * 10.0) / 10.0;
      ASSERT_EQ(w.wall_vz(11), v) << "it = " << it;
      ASSERT_EQ(w.zpoint(3), Z3) << "it = " << it;
      ASSERT_EQ(w.zpoint(4), k.Z4) << "it = " << it;
      ASSERT_EQ(w.zpoint(2), k.Z2_after) << "it = " << it;
    }
    double z3 = Z3;
    for (std::int32_t it = L; it < 2 * L; ++it) {
      m.steps.ITIMEfem = it;
      loading_control_splitbox(m);
      v = v + 1e-5 * (30.0 - (2 * L - it) * 50.0 / L - 9.8f * 10.0) / 10.0;
      z3 = z3 + v * 1e-5;
      ASSERT_EQ(w.wall_vz(11), v) << "it = " << it;
      ASSERT_EQ(w.zpoint(3), z3) << "it = " << it;
      ASSERT_EQ(w.zpoint(4), k.Z4) << "it = " << it;
    }
    EXPECT_LT(w.zpoint(3), Z3);  // falling under its weight
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(w.xpoint(p), p == 2 || p == 4 || p == 6 || p == 8 ? 0.25 : 0.0);
    EXPECT_TRUE(box.lines(28, "Force_Displacement.dat").empty());
  }
}

// Through the hold, the end of the hold and the load cycles the platen moves
// as in the track box; only the shear differs: it moves X7 and X8 by
// shear_velocity * dtdem per step and leaves X1 to X6 where they are.
TEST(SplitBoxLoadControl, HoldAndCyclesMoveThePlatenAsInTheTrackBoxWhileTheShearMovesTheUpperBox) {
  const std::int32_t L = 10002;
  split_box split("splitbox_cycles", L), track("splitbox_cycles_track", L);
  track.m.box = box_kind::track;
  for (split_box* b : {&split, &track}) {
    give_spheres(b->m, 1);
    b->m.spheres.sphere_z(1) = 0.2;
    b->m.spheres.sphere_d(1) = 0.02;
    b->m.params.dtdem = 1e-6;
    b->m.walls.shear_velocity = 0.001;
    b->m.walls.wall_fz(8) = 40.0;
    b->m.walls.wall_fz(9) = 15.0;
    b->m.walls.wall_fz(10) = 5.0;
  }
  wall_set& w = split.m.walls;
  const double X7 = w.xpoint(7), X8 = w.xpoint(8);
  std::int32_t shifts = 0;
  for (std::int32_t it = 2 * L; it <= 3 * L + 201; ++it) {
    split.m.steps.ITIMEfem = track.m.steps.ITIMEfem = it;
    loading_control_splitbox(split.m);
    loading_control(track.m);
    ASSERT_EQ(w.zpoint(3), track.m.walls.zpoint(3)) << "it = " << it;
    ASSERT_EQ(w.zpoint(4), track.m.walls.zpoint(4)) << "it = " << it;
    ASSERT_EQ(w.wall_vz(8), track.m.walls.wall_vz(8)) << "it = " << it;
    if (it == 2 * L) {
      EXPECT_EQ(w.zpoint(3), 0.9);  // the hold opens the top
    }
    if (it == 3 * L) {
      EXPECT_EQ(w.zpoint(3), 0.2 + 0.5 * 0.02);  // the platen onto the bed
    }
    if (it > 3 * L) {
      ++shifts;
      // The upper box's side moves as the whole track box does.
      ASSERT_EQ(w.xpoint(8), track.m.walls.xpoint(6)) << "it = " << it;
    }
  }
  double x7 = X7, x8 = X8;
  for (std::int32_t s = 0; s < shifts; ++s) {
    x7 = x7 + 0.001 * 1e-6;
    x8 = x8 + 0.001 * 1e-6;
  }
  EXPECT_EQ(w.xpoint(7), x7);
  EXPECT_EQ(w.xpoint(8), x8);
  for (int p : {1, 3, 5}) EXPECT_EQ(w.xpoint(p), 0.0);
  for (int p : {2, 4, 6}) EXPECT_EQ(w.xpoint(p), 0.25);
  EXPECT_GT(track.m.walls.xpoint(1), 0.0);
  EXPECT_EQ(split.lines(28, "Force_Displacement.dat"), track.lines(28, "Force_Displacement.dat"));
}

// Once the upper box has moved, its walls move with it: the side 9 at X8,
// the ledge 11 over x <= X7, and the side 7 at X7.
TEST(SplitBoxLoadControl, WallsOfTheUpperBoxFollowTheShear) {
  split_box box("splitbox_shear_walls", 10);
  model& m = box.m;
  wall_set& w = m.walls;
  m.params.mxnb = 2;
  m.params.maxnb_Wp = 4;
  m.params.dtdem = 1e-3;
  w.shear_velocity = 0.5;  // 0.5 mm per step
  give_spheres(m, 2);
  alloc_wall_pair_arrays(m);
  // Sphere 1 just right of X7 under the height of ledge 11; sphere 2 just
  // right of X8, beside side 9 but past its end.
  const double R = 0.01;
  for (std::int32_t i = 1; i <= 2; ++i) m.spheres.sphere_d(i) = 2 * R;
  m.spheres.sphere_x(1) = 0.004;
  m.spheres.sphere_y(1) = 0.3;
  m.spheres.sphere_z(1) = (w.zpoint(7) + 0.02f) - 0.005;
  m.spheres.sphere_x(2) = 0.25 + 0.003;
  m.spheres.sphere_y(2) = 0.3;
  m.spheres.sphere_z(2) = 0.3;
  sphere_wall_list_splitbox(m);
  ASSERT_EQ(m.wpairs.n_wpair, 2);
  EXPECT_EQ(m.wpairs.wpair_sphere(2), 1);
  EXPECT_EQ((std::vector<std::int32_t>{m.wpairs.wpair_wall(1), m.wpairs.wpair_wall(2)}),
            (std::vector<std::int32_t>{3, 7}));

  for (std::int32_t it = 31; it <= 40; ++it) {
    m.steps.ITIMEfem = it;
    loading_control_splitbox(m);
  }
  EXPECT_NEAR(w.xpoint(7), 0.005, 1e-15);
  sphere_wall_list_splitbox(m);
  std::vector<std::pair<std::int32_t, std::int32_t>> listed;
  for (std::int32_t k = 1; k <= m.wpairs.n_wpair; ++k)
    listed.push_back({m.wpairs.wpair_sphere(k), m.wpairs.wpair_wall(k)});
  // X7 = 0.005 and X8 = 0.255: sphere 1 now lies under the ledge, 1 mm left
  // of side 7; sphere 2 has come to lie left of side 9, 2 mm from it.
  EXPECT_EQ(listed, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 3}, {1, 7}, {1, 11}, {2, 9}}));
}

// A small bed in the split box, with the particle result files open.
struct split_bed {
  split_box box;
  model& m = box.m;
  split_bed(const std::string& name, std::int32_t np) : box(name, 10000) {
    run_parameters& p = m.params;
    p.Cmode = 1;
    p.young_modulus = p.young_modulus_2 = 1e5;
    p.rns = 0.5;
    p.eps = 0.5;
    p.rzs = 1.0;
    p.rho = 2600.0;
    p.isearch = 5;
    p.mxnb = 10;
    p.maxnb_w = 10;
    p.maxnb_Wp = 5;
    p.amu_load_start = 0.3;
    p.d = p.d2 = p.d3 = 0.02;
    p.mm_per_m = 1000;
    p.box_xc = 0.125;
    p.box_yc = 0.3;
    p.box_zc = 0.225;
    m.steps.nstep = 31000;
    for (std::int32_t k = 1; k <= 11; ++k) m.walls.wall_eps(k) = 0.5;

    m.beams.n_beam_elem = 0;
    alloc_beam_pair_arrays(m);
    alloc_beam_element_arrays(m);
    give_spheres(m, np);
    alloc_wall_pair_arrays(m);
    clump_state& c = m.clumps;
    c.NCL = np;
    c.max_clump_size = 1;
    alloc_clump_arrays(m);
    c.clump_nmember.create(60000, 0);
    for (std::int32_t i = 1; i <= np; ++i) {
      m.spheres.sphere_d(i) = 0.02;
      m.spheres.sphere_clump(i) = i;
      c.clump_member(i, 1) = i;
      c.clump_nmember(i) = 1;
      c.clump_mass(i) = 1e-2;
      c.clump_inertia_1(i) = c.clump_inertia_2(i) = c.clump_inertia_3(i) = 4e-7;
      c.clump_q0(i) = 1.0;
      for (int k = 1; k <= 3; ++k) c.clump_rot(i, k, k) = 1.0;
    }
    cell_grid& g = m.grid;
    g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.1f;
    g.grid_x1 = 0.5;
    g.grid_y1 = 0.8;
    g.cell_size = 0.05;
    alloc_cell_grid_splitbox(m);
    alloc_sphere_cell_and_load_arrays(m);
    alloc_recorded_wall_arrays(m);

    const auto replace = platform::file_status::replace;
    for (const auto& [unit, file] : std::vector<std::pair<int, std::string>>{
             {7, "listing.out"}, {15, "spheres.dat"}, {16, "chains.dat"}, {35, "Wall_Animation_3D.dat"},
             {36, "Wall_ForceChain_3D.dat"}, {18, "Coord_OL.dat"}, {72, "coordlocl.dat"}})
      platform::open_unit(m.io, unit, box.dir + "/" + file, replace);
  }
  void place(std::int32_t i, double x, double y, double z) {
    m.spheres.sphere_x(i) = m.clumps.clump_x(i) = x;
    m.spheres.sphere_y(i) = m.clumps.clump_y(i) = y;
    m.spheres.sphere_z(i) = m.clumps.clump_z(i) = z;
  }
  void run(std::int32_t from, std::int32_t to) {
    const std::int32_t L = m.steps.stable_third_steps;
    for (std::int32_t it = from; it <= to; ++it) {
      m.steps.ITIMEfem = it;
      dem_step_splitbox(m, 3 * L, 0, m.steps.cycle_steps);
    }
  }
};

// Sphere 1 sits below the split level against the lower box's side, where
// the upper box's side 9 coincides with it before any shear: it is listed
// for both and pushes both; sphere 2 floats in the middle of the box.
TEST(SplitBoxStep, StepsWithTheSplitBoxRoutinesAndDumpsAtTheEndOfThePreparatoryStages) {
  split_bed bed("splitbox_step", 2);
  model& m = bed.m;
  const double Z8 = 0.26f;
  bed.place(1, 0.25 - 0.008, 0.3, Z8 - 0.05);
  bed.place(2, 0.125, 0.3, 0.5);
  const double Z3 = m.walls.zpoint(3), Z4 = m.walls.zpoint(4);
  bed.run(1, 1);
  const wall_set& w = m.walls;
  EXPECT_EQ(m.wpairs.n_wpair, 2);
  EXPECT_GT(w.wall_fx(4), 0.0);
  EXPECT_EQ(w.wall_fx(9), w.wall_fx(4));
  ASSERT_EQ(w.n_wallb_contact, 1);
  EXPECT_EQ(w.wallb_x(1), 0.25);
  EXPECT_EQ(w.n_walla_contact, 0);
  // The ramp-up sought no bed top.
  EXPECT_EQ(w.zpoint(3), Z3);
  EXPECT_EQ(w.zpoint(4), Z4);
  EXPECT_EQ(m.params.gravity_z, static_cast<double>(9.8f));

  // Steps 30000 (the end of the hold and a dump) and 30200 (no dump).
  bed.run(30000, 30000);
  EXPECT_EQ(w.zpoint(3), m.spheres.sphere_z(2) + 0.01);
  bed.run(30200, 30200);
  const auto frames = bed.box.lines(15, "spheres.dat");
  ASSERT_EQ(frames.size(), 3u);  // header and the two spheres, once
  EXPECT_EQ(frames[0], "        30000           2           0           0");
  EXPECT_EQ(bed.box.lines(35, "Wall_Animation_3D.dat").at(0), "        30000           2           0           0");
  const auto dump = bed.box.lines(72, "coordlocl.dat");
  ASSERT_EQ(dump.size(), 3u);
  EXPECT_EQ(dump[0], "   31000    30000");
  EXPECT_EQ(split_lines(bed.box.cm.console_text()),
            (std::vector<std::string>{" \tSTABLE:", "        31000       30000"}));
  EXPECT_EQ(bed.box.lines(18, "Coord_OL.dat"), (std::vector<std::string>{" \tSTABLE:"}));
}

// The step runs millions of times: after the first list rebuild it allocates
// nothing, rebuilds included.
TEST(SplitBoxStep, AllocatesNothingAfterTheFirstRebuild) {
  split_bed bed("splitbox_step_allocations", 6);
  // A row of spheres 21 mm apart, listed with their neighbours, the first
  // one also with side 3.
  for (std::int32_t i = 1; i <= 6; ++i) bed.place(i, 0.011 + 0.021 * (i - 1), 0.3, 0.1 + 0.001 * (i % 2));
  bed.run(1, 5);
  const long before = allocation_count;
  bed.run(6, 40);  // rebuilds at steps 6, 11, ...
  const long during = allocation_count - before;
  EXPECT_EQ(during, 0);
  EXPECT_GT(bed.m.pairs.n_pair + bed.m.wpairs.n_wpair, 0);
}

// The box a routine serves is the model's alone: an entry point of the other
// box refuses the model before it touches anything (no track-box headers
// in a split run, no split walls in a track run).
TEST(BoxSwitch, AnEntryPointOfTheOtherBoxRefusesTheModel) {
  using entry = void (*)(model&);
  const std::vector<std::pair<box_kind, entry>> entries = {
      {box_kind::split, [](model& m) { read_particle_deck_splitbox(m); }},
      {box_kind::split, [](model& m) { fresh_start_setup_splitbox(m); }},
      {box_kind::split, [](model& m) { loading_control_splitbox(m); }},
      {box_kind::split, [](model& m) { dem_step_splitbox(m, 0, 0, 0); }},
      {box_kind::track, [](model& m) { read_particle_deck(m); }},
      {box_kind::track, [](model& m) { fresh_start_setup(m); }},
      {box_kind::track, [](model& m) { loading_control(m); }},
      {box_kind::track, [](model& m) { dem_step(m, 0, 0, 0); }},
  };
  for (const auto& [serves, call] : entries) {
    captured_model cm;
    cm.m.box = serves == box_kind::split ? box_kind::track : box_kind::split;
    EXPECT_THROW(call(cm.m), std::logic_error);
    EXPECT_EQ(cm.console_text(), "");
  }
}

}  // namespace
