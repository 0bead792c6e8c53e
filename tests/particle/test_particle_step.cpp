// The particle step: its schedules (phase banners, friction, gravity, list
// rebuilds, sphere dumps) and one run of steps on a small bed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "particle/particle_step.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::captured_model;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

TEST(ParticleStepSchedule, PhaseBannersAtTheFirstStableAndFirstLoadingStep) {
  struct banner_case {
    std::int32_t it, NShear, NGrowth;
    const char* banner;  // nullptr: none
  };
  const std::vector<banner_case> cases = {
      {1, 300, 0, "\tSTABLE:"},  {2, 300, 0, nullptr},     {300, 300, 0, nullptr},
      {301, 300, 0, "\tLOADING:"}, {302, 300, 0, nullptr}, {0, 300, 0, nullptr},
      // With a growing phase (never in a run) the growing banner comes first.
      {1, 300, 4, "\tGROWING:"}, {5, 300, 4, "\tSTABLE:"}, {305, 300, 4, "\tLOADING:"},
  };
  for (const auto& c : cases) {
    const char* b = phase_banner(c.it, c.NShear, c.NGrowth);
    if (c.banner == nullptr) {
      EXPECT_EQ(b, nullptr) << "it = " << c.it;
    } else {
      ASSERT_NE(b, nullptr) << "it = " << c.it;
      EXPECT_STREQ(b, c.banner) << "it = " << c.it;
    }
  }
  EXPECT_EQ(std::string(phase_banner(1, 300, 0)).size(), 8u);
  EXPECT_EQ(std::string(phase_banner(301, 300, 0)).size(), 9u);
}

// Settling friction up to the end of the preparatory stages; the loading
// start value from then on: inside the cycles the whole-number quotient of
// the elapsed part is 0, so the end value never acts.
TEST(ParticleStepSchedule, FrictionIsSettlingValueThenLoadingStartValue) {
  run_parameters p;
  p.amu_settle = 0.0;
  p.amu_load_start = 0.5;
  p.amu_load_end = 0.9;
  const std::int32_t NShear = 300, NGrowth = 0, NLoad = 100, ncyc = 2;
  struct friction_case {
    std::int32_t it;
    double amu;
  };
  for (const friction_case c : {friction_case{1, 0.0}, friction_case{300, 0.0}, friction_case{301, 0.5},
                                friction_case{450, 0.5}, friction_case{499, 0.5}, friction_case{500, 0.5},
                                friction_case{700, 0.5}, friction_case{100000, 0.5}}) {
    EXPECT_EQ(friction_for_step(p, ncyc, c.it, NShear, NGrowth, NLoad), c.amu) << "it = " << c.it;
  }
}

TEST(ParticleStepSchedule, ListsAreRebuiltEveryIsearchStepsFromStepOne) {
  std::vector<std::int32_t> every, fifth, after_restart;
  for (std::int32_t it = 1; it <= 16; ++it) {
    if (lists_due(it, 0, 1)) every.push_back(it);
    if (lists_due(it, 0, 5)) fifth.push_back(it);
    if (lists_due(it, 3, 5)) after_restart.push_back(it);
  }
  EXPECT_EQ(every.size(), 16u);
  EXPECT_EQ(fifth, (std::vector<std::int32_t>{1, 6, 11, 16}));
  EXPECT_EQ(after_restart, (std::vector<std::int32_t>{4, 9, 14}));
}

TEST(ParticleStepSchedule, GravityWindowsCoverTheHoldAndItsEnd) {
  struct window_case {
    std::int32_t it, G, L;
    bool in;
  };
  const std::vector<window_case> cases = {
      // L below 10000: the second window, 3L - 9999 .. 3L, reaches back over
      // every step up to 3L.
      {1, 0, 5, true}, {9, 0, 5, true}, {15, 0, 5, true}, {16, 0, 5, false},
      // L above 10000: hold 2L .. 3L - 10000, then its end up to 3L.
      {20003, 0, 10002, false}, {20004, 0, 10002, true}, {20006, 0, 10002, true},
      {20007, 0, 10002, true}, {30006, 0, 10002, true}, {30007, 0, 10002, false},
      {1, 2, 10002, false}, {20008, 2, 10002, true}, {30010, 2, 10002, true}, {30011, 2, 10002, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(in_gravity_window(c.it, c.G, c.L), c.in) << "it = " << c.it << ", L = " << c.L;
}

TEST(ParticleStepSchedule, DumpsAtMultiplesOf200FromTheEndOfThePreparatoryStages) {
  auto dumps = [](std::int32_t L) {
    std::vector<std::int32_t> at;
    for (std::int32_t it = 1; it <= 3500; ++it)
      if (dump_due(it, 0, L)) at.push_back(it);
    return at;
  };
  EXPECT_EQ(dumps(1000), (std::vector<std::int32_t>{3000, 3200, 3400}));
  EXPECT_EQ(dumps(1001), (std::vector<std::int32_t>{3200, 3400}));
}

// A bed of one single-sphere clump in the middle of the track box, away from
// every wall, with the particle result files open in a scratch directory.
struct small_bed {
  captured_model cm;
  model& m = cm.m;
  std::string dir;
  explicit small_bed(const std::string& name, std::int32_t np) : dir(scratch_dir(name)) {
    run_parameters& p = m.params;
    p.Cmode = 1;
    p.stifn = 1e5;
    p.young_modulus = 1e5;
    p.rns = 0.5;
    p.eps = 0.5;
    p.zn = 0.2;
    p.rzs = 1.0;
    p.rho = 2600.0;
    p.pi = 3.1415927410125732;
    p.dtdem = 1e-5;
    p.isearch = 5;
    p.mxnb = 10;
    p.maxnb_w = 10;
    p.maxnb_Wp = 5;
    p.amu_settle = 0.0;
    p.amu_load_start = 0.3;
    p.amu_load_end = 0.7;
    p.gravity_z = 0.0;  // the deck's value; the step replaces it
    p.d = p.d2 = p.d3 = 0.02;
    p.r3 = 0.01;
    p.mm_per_m = 1000;
    p.box_xc = 0.125;
    p.box_yc = 0.3;
    p.box_zc = 0.225;

    step_control& st = m.steps;
    st.stable_third_steps = 40;
    st.cycle_steps = 1000;
    st.ncyc = 1;
    st.nstep = 1120;

    wall_set& w = m.walls;
    w.Nwall = 13;
    w.NP3 = 6;
    alloc_wall_arrays(m);
    alloc_wall_points(m);
    w.box_lx = 0.5;
    w.box_ly = 0.6;
    w.box_lz = 0.45;
    w.box_dx = 0.25;
    w.platen_mass = 10.0;
    w.shear_velocity = 0.5;
    const double pts[6][3] = {{0, 0, 0}, {0.25, 0.6, 0.9}, {0, 0, 0.9}, {0.25, 0.6, 0.9}, {0, 0, 0.45}, {0.25, 0, 0}};
    for (int k = 1; k <= 6; ++k) {
      w.xpoint(k) = pts[k - 1][0];
      w.ypoint(k) = pts[k - 1][1];
      w.zpoint(k) = pts[k - 1][2];
    }

    m.beams.n_beam_elem = 0;
    alloc_beam_pair_arrays(m);
    alloc_beam_element_arrays(m);

    sphere_state& s = m.spheres;
    s.np = np;
    s.sphere_capacity = np;
    alloc_sphere_arrays(m);
    alloc_wall_pair_arrays(m);
    clump_state& c = m.clumps;
    c.NCL = np;
    c.max_clump_size = 1;
    alloc_clump_arrays(m);
    c.clump_nmember.create(60000, 0);
    for (std::int32_t i = 1; i <= np; ++i) {
      s.sphere_x(i) = 0.1;
      s.sphere_y(i) = 0.3;
      s.sphere_z(i) = 0.2;
      s.sphere_d(i) = 0.02;
      s.sphere_clump(i) = i;
      c.clump_member(i, 1) = i;
      c.clump_nmember(i) = 1;
      c.clump_mass(i) = 1e-2;
      c.clump_inertia_1(i) = c.clump_inertia_2(i) = c.clump_inertia_3(i) = 4e-7;
      c.clump_x(i) = 0.1;
      c.clump_y(i) = 0.3;
      c.clump_z(i) = 0.2;
      c.clump_q0(i) = 1.0;
      for (int k = 1; k <= 3; ++k) c.clump_rot(i, k, k) = 1.0;
    }

    cell_grid& g = m.grid;
    g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.1;
    g.grid_x1 = 0.5;
    g.grid_y1 = 0.8;
    g.cell_size = 0.05;
    alloc_cell_grid(m);
    alloc_sphere_cell_and_load_arrays(m);

    const auto replace = platform::file_status::replace;
    platform::open_unit(m.io, 7, dir + "/listing.out", replace);
    platform::open_unit(m.io, 15, dir + "/spheres.dat", replace);
    platform::open_unit(m.io, 16, dir + "/chains.dat", replace);
    platform::open_unit(m.io, 35, dir + "/Wall_Animation_3D.dat", replace);
    platform::open_unit(m.io, 36, dir + "/Wall_ForceChain_3D.dat", replace);
    platform::open_unit(m.io, 18, dir + "/Coord_OL.dat", replace);
    platform::open_unit(m.io, 28, dir + "/Force_Displacement.dat", replace);
    platform::open_unit(m.io, 38, dir + "/Disp_Max.dat", replace);
    platform::open_unit(m.io, 48, dir + "/Disp_Min.dat", replace);
    platform::open_unit(m.io, 72, dir + "/coordlocl.dat", replace);
  }
  void run(std::int32_t from, std::int32_t to) {
    const std::int32_t NShear = 3 * m.steps.stable_third_steps, NGrowth = 0, NLoad = m.steps.cycle_steps;
    for (std::int32_t it = from; it <= to; ++it) {
      m.steps.ITIMEfem = it;
      dem_step(m, NShear, NGrowth, NLoad);
    }
  }
  std::vector<std::string> lines(int unit, const std::string& file) {
    platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/" + file));
  }
};

TEST(ParticleStep, FirstStepAnnouncesTheStableStageAndAppliesGravity) {
  small_bed bed("particle_step_first", 1);
  model& m = bed.m;
  bed.run(1, 1);
  EXPECT_EQ(m.params.gravity_z, static_cast<double>(9.8f));
  EXPECT_EQ(m.params.amu, 0.0);
  // The lone clump falls freely: v = -g dt after one step, the sphere with it.
  EXPECT_EQ(m.clumps.clump_vz(1), -9.8f * 1e-5);
  EXPECT_EQ(m.spheres.sphere_vz(1), m.clumps.clump_vz(1));
  EXPECT_EQ(m.spheres.sphere_z(1), 0.2 + m.clumps.clump_vz(1) * 1e-5);
  // The load control ran after the clump motion: at step 1 it put the top
  // wall onto the bed top of the moved sphere, then let it fall one step.
  const double top = m.spheres.sphere_z(1) + 0.01;
  const double vz11 = 1e-5 * (0.0 - 0.0 - 9.8f * 10.0) / 10.0;
  EXPECT_EQ(m.walls.wall_vz(11), vz11);
  EXPECT_EQ(m.walls.zpoint(4), top + vz11 * 1e-5);
  EXPECT_EQ(m.walls.zpoint(3), m.walls.zpoint(4));
  EXPECT_EQ(m.walls.zpoint(2), 0.45);

  EXPECT_EQ(bed.lines(18, "Coord_OL.dat"), (std::vector<std::string>{" \tSTABLE:"}));
  EXPECT_EQ(split_lines(bed.cm.console_text()), (std::vector<std::string>{" \tSTABLE:"}));
}

TEST(ParticleStep, RunThroughTheStagesIntoTheCyclesWithBannersRecordsAndDumps) {
  small_bed bed("particle_step_run", 1);
  model& m = bed.m;
  bed.run(1, 400);
  // Friction of the load cycles.
  EXPECT_EQ(m.params.amu, 0.3);

  // Banners at steps 1 and 3L + 1 = 121 only.
  EXPECT_EQ(bed.lines(18, "Coord_OL.dat"), (std::vector<std::string>{" \tSTABLE:", " \tLOADING:"}));
  // Console: the banners and one line per dump (steps 200 and 400).
  EXPECT_EQ(split_lines(bed.cm.console_text()),
            (std::vector<std::string>{" \tSTABLE:", " \tLOADING:", "         1120         200",
                                      "         1120         400"}));

  // Platen records from g = 1 (step 121) every 100 steps.
  const auto fd = bed.lines(28, "Force_Displacement.dat");
  ASSERT_EQ(fd.size(), 3u);
  EXPECT_EQ(fd[0].substr(0, 10), "         1");
  EXPECT_EQ(fd[2].substr(0, 10), "       201");

  // Each dump: header (nstep, it), then the sphere relative to wall point 1,
  // which has moved with the shear for it - 120 steps.
  const auto dump = bed.lines(72, "coordlocl.dat");
  ASSERT_EQ(dump.size(), 4u);
  EXPECT_EQ(dump[0], "    1120      200");
  EXPECT_EQ(dump[2], "    1120      400");
  EXPECT_EQ(dump[3].substr(0, 35), "       1     0.098600     0.300000 ");
  EXPECT_EQ(m.spheres.sphere_local_x(1), m.spheres.sphere_x(1) - m.walls.xpoint(1));
  EXPECT_EQ(m.spheres.sphere_local_z(1), m.spheres.sphere_z(1) - m.walls.zpoint(1));

  // The snapshots were written at both dumps.
  EXPECT_FALSE(bed.lines(15, "spheres.dat").empty());
  EXPECT_FALSE(bed.lines(35, "Wall_Animation_3D.dat").empty());
}

TEST(ParticleStep, DumpOfAnEmptyBedWritesOnlyTheHeader) {
  small_bed bed("particle_step_empty", 0);
  bed.run(200, 200);
  EXPECT_EQ(bed.lines(72, "coordlocl.dat"), (std::vector<std::string>{"    1120      200"}));
}

}  // namespace
