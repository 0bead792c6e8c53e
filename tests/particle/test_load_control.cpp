// Load control: target load waveforms, the stage windows, the platen under a
// pulling load, and the loading records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "particle/load_control.hpp"
#include "particle/particle.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::captured_model;
using testing_support::in_directory;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

// Eleven walls and six wall points, as the track box has them.
void make_walls(model& m) {
  wall_set& w = m.walls;
  w.Nwall = 11;
  w.NP3 = 6;
  for (auto* a : {&w.wall_vx, &w.wall_vy, &w.wall_vz, &w.wall_fx, &w.wall_fy, &w.wall_fz}) a->create(11, 0.0);
  for (auto* a : {&w.xpoint, &w.ypoint, &w.zpoint}) a->create(6, 0.0);
  w.platen_mass = 10.0;
  w.box_lz = 0.45;
  w.load_period = 0.36f;
  m.params.pi = 3.1415927410125732;
  m.params.dtdem = 1e-3;
}

// The four loading files, opened in a scratch directory as the set-up does.
struct loading_files {
  std::string dir;
  explicit loading_files(model& m, const std::string& name) : dir(scratch_dir(name)) {
    platform::open_unit(m.io, 28, dir + "/Force_Displacement.dat", platform::file_status::replace);
    platform::open_unit(m.io, 38, dir + "/Disp_Max.dat", platform::file_status::replace);
    platform::open_unit(m.io, 48, dir + "/Disp_Min.dat", platform::file_status::replace);
    platform::open_unit(m.io, 228, dir + "/Force_rail.dat", platform::file_status::replace);
  }
  std::vector<std::string> lines(model& m, int unit, const std::string& file) const {
    platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/" + file));
  }
};

TEST(TargetLoad, TriangleRisesToLoadMaxAtHalfPeriodAndRepeats) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  m.walls.load_type = 1;
  m.walls.load_min = 0.0;
  m.walls.load_max = 8.0;
  m.params.dtdem = 0.045;  // l = trunc(0.36000001 / 0.045) = 8
  const double expected[8] = {0, 2, 4, 6, 8, 6, 4, 2};
  for (std::int32_t g = 0; g < 24; ++g) {
    std::int32_t k = -1;
    EXPECT_EQ(target_load(m, g, k), expected[g % 8]) << "g = " << g;
    EXPECT_EQ(k, 0);
  }
  // With a lower level the wave rides on it.
  m.walls.load_min = 1000.0;
  m.walls.load_max = 9000.0;
  std::int32_t k = 0;
  EXPECT_EQ(target_load(m, 0, k), 1000.0);
  EXPECT_EQ(target_load(m, 4, k), 9000.0);
  EXPECT_EQ(target_load(m, 6, k), 5000.0);
}

TEST(TargetLoad, TriangleComparesTheRemainderWithHalfPeriodInSinglePrecision) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  m.walls.load_type = 1;
  m.walls.load_min = 0.0;
  m.walls.load_max = 1.0;
  // l = 33554433 = 2^25 + 1: h = 0.5 l rounds to 2^24 in single precision,
  // and r = 2^24 + 1 also rounds to 2^24, so it is not above h: s = r.
  m.walls.load_period = 33554433.0;
  m.params.dtdem = 1.0;
  std::int32_t k = 0;
  const std::int32_t r = 16777217;
  EXPECT_EQ(target_load(m, r, k), static_cast<double>(r) / 16777216.0);
}

TEST(TargetLoad, SineStartsAtTheMeanLevel) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  m.walls.load_type = 2;
  m.walls.load_min = 2000.0;
  m.walls.load_max = 10000.0;
  m.walls.load_frequency = 5.0;
  m.params.dtdem = 1e-4;
  std::int32_t k = 0;
  EXPECT_EQ(target_load(m, 0, k), 6000.0);
  // A quarter period later (g = 500 at 5 Hz and 1e-4 s) the load peaks.
  EXPECT_NEAR(target_load(m, 500, k), 10000.0, 1e-6);
  EXPECT_NEAR(target_load(m, 1500, k), 2000.0, 1e-6);
}

TEST(TargetLoad, TableInterpolatesReplaysAndKeepsItsIndexInRange) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  m.walls.load_type = 3;
  m.load_table.create(6001, 0.0);
  for (int j = 1; j <= 6001; ++j) m.load_table(j) = 100.0 * j;
  m.load_table(2) = 300.0;  // entry 1 = 100, entry 2 = 300
  const double spacing = 6e-5f;

  // t = 0: index 1, the line through entries 1 and 2 extended back one spacing.
  m.params.dtdem = 3e-5;
  std::int32_t k = 0;
  EXPECT_DOUBLE_EQ(target_load(m, 0, k), -100.0);
  EXPECT_EQ(k, 1);
  // t = 9e-5 s: index 1, halfway between entries 1 and 2 (to the spacing's
  // single-precision value, 6e-5 (1 - 2.5e-8)).
  EXPECT_NEAR(target_load(m, 3, k), 200.0, 1e-4);
  EXPECT_EQ(k, 1);
  // The table is replayed every cycle: p = trunc(0.36 / 3e-5) = 12000 steps.
  EXPECT_EQ(target_load(m, 12000 + 3, k), target_load(m, 3, k));
  // Before the cycles (t < 0) the index is held at 1.
  target_load(m, -1, k);
  EXPECT_EQ(k, 1);

  // The end of a cycle reaches index 6000 and reads entry 6001 as its upper
  // neighbour; the index never goes above 6000.
  m.params.dtdem = 1e-8;
  const std::int32_t last = static_cast<std::int32_t>(0.36f / 1e-8) - 1;
  const double t = last * 1e-8;
  const double P = target_load(m, last, k);
  EXPECT_EQ(k, 6000);
  EXPECT_EQ(P, 600000.0 + (t - 6000 * spacing) * (600100.0 - 600000.0) / spacing);
}

TEST(TargetLoad, OtherWaveformsGiveNoLoad) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  m.walls.load_max = 5.0;
  for (int type : {0, 4, -1}) {
    m.walls.load_type = type;
    std::int32_t k = -1;
    EXPECT_EQ(target_load(m, 10, k), 0.0);
  }
}

// The window that a call at step it acts in, told from its effects on a
// known state: the top wall moving (ramps), the top held open (hold), the
// platen set onto the bed, nothing (end of the hold), or the shear motion of
// the load cycles.
std::string window_at(std::int32_t it, std::int32_t L) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_window");
  wall_set& w = m.walls;
  m.steps.growth_half_steps = 0;
  m.steps.stable_third_steps = L;
  m.steps.cycle_steps = 1000000;
  m.steps.ITIMEfem = it;
  m.spheres.np = 1;
  m.spheres.sphere_z.create(1, 0.38);
  m.spheres.sphere_d.create(1, 0.04);  // bed top 0.4
  w.zpoint(2) = 0.9;
  w.zpoint(3) = 0.5;
  w.zpoint(4) = 0.6;
  w.zpoint(5) = 0.3;
  w.wall_fz(11) = 500.0;
  w.load_min = 100.0;
  w.shear_velocity = 0.01;
  loading_control(m);
  if (w.xpoint(1) != 0.0) return "cycles";
  if (w.wall_vz(11) != 0.0) {
    if (std::fabs(w.zpoint(3) - 0.4) < 0.01) return "ramp-up, bed top";
    return w.zpoint(2) != 0.9 ? "ramp-up" : "ramp-down";
  }
  if (w.zpoint(3) == 0.9 && w.zpoint(4) == 0.9) return "hold";
  if (w.zpoint(3) == 0.4) return "platen onto bed";
  if (w.zpoint(3) == 0.5 && w.zpoint(4) == 0.6) return "end of hold";
  return "unknown";
}

TEST(LoadControl, WindowsFollowInOrderWithAndWithoutAHold) {
  struct window_case {
    std::int32_t L, it;
    const char* window;
  };
  const std::vector<window_case> cases = {
      // L below 10000: no hold; the end of the hold starts at 2L.
      {5, 0, "ramp-up"}, {5, 1, "ramp-up, bed top"}, {5, 4, "ramp-up"}, {5, 5, "ramp-down"},
      {5, 9, "ramp-down"}, {5, 10, "end of hold"}, {5, 14, "end of hold"}, {5, 15, "platen onto bed"},
      {5, 16, "cycles"}, {5, 40, "cycles"},
      // L above 10000: the hold covers 2L to 3L - 10000.
      {10002, 1, "ramp-up, bed top"}, {10002, 10001, "ramp-up"}, {10002, 10002, "ramp-down"},
      {10002, 20003, "ramp-down"}, {10002, 20004, "hold"}, {10002, 20006, "hold"},
      {10002, 20007, "end of hold"}, {10002, 30005, "end of hold"}, {10002, 30006, "platen onto bed"},
      {10002, 30007, "cycles"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_at(c.it, c.L), c.window) << "L = " << c.L << ", it = " << c.it;
}

TEST(LoadControl, RampUpFindsTheBedTopThenPressesTheTopWallDown) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_ramp");
  wall_set& w = m.walls;
  m.steps.stable_third_steps = 4;
  m.steps.cycle_steps = 100;
  m.spheres.np = 2;
  m.spheres.sphere_z.create(2, 0.0);
  m.spheres.sphere_d.create(2, 0.0);
  m.spheres.sphere_z(1) = 0.30;
  m.spheres.sphere_d(1) = 0.02;
  m.spheres.sphere_z(2) = 0.25;
  m.spheres.sphere_d(2) = 0.2;  // top 0.35
  w.zpoint(5) = 0.2;
  w.load_min = 1000.0;
  w.wall_fz(11) = 150.0;
  const double dt = m.params.dtdem, M = w.platen_mass;

  m.steps.ITIMEfem = 1;
  loading_control(m);
  const double F1 = 150.0 - 1 * 1000.0 / 4 - 9.8f * M;
  const double v1 = 0.0 + dt * F1 / M;
  EXPECT_EQ(w.wall_vz(11), v1);
  EXPECT_EQ(w.zpoint(4), 0.35 + v1 * dt);
  EXPECT_EQ(w.zpoint(3), w.zpoint(4));
  EXPECT_EQ(w.zpoint(2), std::max(0.2, w.zpoint(4)));

  // The next step keeps accumulating the velocity; no new bed-top search.
  m.spheres.sphere_z(1) = 5.0;
  const double z4 = w.zpoint(4);
  m.steps.ITIMEfem = 2;
  loading_control(m);
  const double v2 = v1 + dt * (150.0 - 2 * 1000.0 / 4 - 9.8f * M) / M;
  EXPECT_EQ(w.wall_vz(11), v2);
  EXPECT_EQ(w.zpoint(4), z4 + v2 * dt);
}

TEST(LoadControl, BedTopOfAnEmptyBedIsMinus1000) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_empty");
  m.steps.stable_third_steps = 3;
  m.steps.cycle_steps = 100;
  m.steps.ITIMEfem = 9;  // 3L: the platen goes onto the bed
  m.walls.zpoint(2) = 1.0;
  m.walls.zpoint(4) = 0.5;
  loading_control(m);
  EXPECT_EQ(m.walls.zpoint(3), -1000.0);
}

// The first record of Force_Displacement.dat, at g = 1, by hand: P = 3000 N
// (sine at 0 Hz), wall forces 1000, 200 and 300 N on walls 8 to 10, a 10 kg
// platen at 0.1 m, the top wall at 0.2 m under Z2 = 0.3 m.
TEST(LoadControl, FirstPlatenRecordAtTheFirstStepOfTheCycles) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_first_record");
  wall_set& w = m.walls;
  m.steps.stable_third_steps = 2;
  m.steps.cycle_steps = 400;
  w.load_type = 2;
  w.load_frequency = 0.0;
  w.load_min = 2000.0;
  w.load_max = 4000.0;
  w.shear_velocity = 0.01;
  w.wall_fz(8) = 1000.0;
  w.wall_fz(9) = 200.0;
  w.wall_fz(10) = 300.0;
  w.zpoint(2) = 0.3;
  w.zpoint(3) = 0.1;
  w.zpoint(4) = 0.2;

  m.steps.ITIMEfem = 6;  // g = 0: the platen is set onto the (empty) bed, no record
  loading_control(m);
  w.zpoint(3) = 0.1;
  m.steps.ITIMEfem = 7;  // g = 1
  loading_control(m);

  const double F = 1000.0 - 3000.0 + 200.0 + 300.0 - 9.8f * 10.0;
  EXPECT_EQ(w.wall_vz(8), 1e-3 * F / 10.0);
  EXPECT_EQ(w.zpoint(3), 0.1 + w.wall_vz(8) * 1e-3);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(w.xpoint(k), 0.01 * 1e-3) << k;
  EXPECT_EQ(w.wall_vx(8), 0.0);

  const auto rec = files.lines(m, 28, "Force_Displacement.dat");
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0], "         1        0.00100        3.00000       -1.59800      100.15980        1.50000       99.84020");
}

TEST(LoadControl, DispMaxAndDispMinAtAQuarterAndThreeQuartersOfEachCycle) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_disp");
  m.steps.stable_third_steps = 1;
  m.steps.cycle_steps = 400;
  m.walls.platen_mass = 1e6;
  m.walls.wall_fz(8) = 9.8f * 1e6;  // the bed carries the platen
  m.walls.zpoint(2) = 1.0;
  m.spheres.np = 1;
  m.spheres.sphere_z.create(1, 0.19);
  m.spheres.sphere_d.create(1, 0.02);  // the platen goes onto the bed at 0.2 m
  for (std::int32_t g = -3; g <= 1250; ++g) {
    m.steps.ITIMEfem = g + 3;
    loading_control(m);
  }
  auto g_of = [](const std::vector<std::string>& lines) {
    std::vector<int> gs;
    for (const auto& l : lines) gs.push_back(std::stoi(l.substr(0, 10)));
    return gs;
  };
  EXPECT_EQ(g_of(files.lines(m, 38, "Disp_Max.dat")), (std::vector<int>{100, 500, 900}));
  EXPECT_EQ(g_of(files.lines(m, 48, "Disp_Min.dat")), (std::vector<int>{300, 700, 1100}));
  const auto fd = files.lines(m, 28, "Force_Displacement.dat");
  EXPECT_EQ(g_of(fd), (std::vector<int>{1, 101, 201, 301, 401, 501, 601, 701, 801, 901, 1001, 1101, 1201}));
  // I10, 2F15.5: g, g dtdem, 1000 Z3 (the platen rests at 0.2 m).
  EXPECT_EQ(split_lines(read_file(files.dir + "/Disp_Max.dat"))[0], "       100        0.10000      200.00000");
  // Force_rail.dat belongs to the table waveform only.
  EXPECT_TRUE(files.lines(m, 228, "Force_rail.dat").empty());
}

TEST(LoadControl, TableWaveformEchoesEveryStepFromTheStartOfTheCycles) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_rail");
  m.walls.load_type = 3;
  m.load_table.create(6001, 0.0);
  for (int j = 1; j <= 6001; ++j) m.load_table(j) = 10.0 * j + 5.0;
  m.params.dtdem = 3e-5;
  m.steps.stable_third_steps = 1;
  m.steps.cycle_steps = 12000;
  m.walls.zpoint(2) = 1.0;
  for (std::int32_t it = 1; it <= 6; ++it) {  // g = -2 .. 3
    m.steps.ITIMEfem = it;
    loading_control(m);
  }
  const auto rail = files.lines(m, 228, "Force_rail.dat");
  ASSERT_EQ(rail.size(), 4u);
  EXPECT_EQ(rail[0], "        0.00000        5.00000         1");
  EXPECT_EQ(rail[3], "        0.00009       20.00000         1");
}

// A pulling load: the first negative step saves the platen height without a
// penalty; later negative steps with the platen above it add 1e8 N/m times
// the excess; a load of 0 or more clears the state, and the next pull saves a
// new height.
TEST(LoadControl, NegativeLoadHoldsThePlatenBackBySavedHeightPenalty) {
  captured_model cm;
  model& m = cm.m;
  make_walls(m);
  loading_files files(m, "load_control_tension");
  wall_set& w = m.walls;
  m.steps.stable_third_steps = 1;
  m.steps.cycle_steps = 400;
  w.load_type = 2;  // 0 Hz: P = (load_max + load_min) / 2
  w.zpoint(2) = 1.0;
  w.zpoint(3) = 0.2;
  w.wall_fz(8) = 500.0;  // the bed pushes the platen up
  const double dt = m.params.dtdem, M = w.platen_mass;
  auto step = [&](std::int32_t it, double P) {
    w.load_min = P;
    w.load_max = P;
    m.steps.ITIMEfem = it;
    loading_control(m);
  };

  step(4, 50.0);
  EXPECT_EQ(w.tension_flag, 0);

  double z = w.zpoint(3), v = w.wall_vz(8);
  step(5, -100.0);
  EXPECT_EQ(w.tension_flag, 1);
  EXPECT_EQ(w.saved_platen_z, z);
  const double F_first = 500.0 - (-100.0) + 0.0 + 0.0 - 9.8f * M;
  EXPECT_EQ(w.wall_vz(8), v + dt * F_first / M);
  ASSERT_GT(w.zpoint(3), z);  // the platen rises

  const double saved = w.saved_platen_z;
  for (std::int32_t it = 6; it <= 8; ++it) {
    z = w.zpoint(3);
    v = w.wall_vz(8);
    step(it, -100.0);
    EXPECT_EQ(w.saved_platen_z, saved);
    const double penalty = z > saved ? 1e8 * (z - saved) : 0.0;
    if (it == 6) {
      ASSERT_GT(penalty, 0.0);
    }
    const double F = 500.0 - (-100.0) - penalty + 0.0 + 0.0 - 9.8f * M;
    EXPECT_EQ(w.wall_vz(8), v + dt * F / M) << "it = " << it;
  }

  step(9, 0.0);
  EXPECT_EQ(w.tension_flag, 0);
  z = w.zpoint(3);
  step(10, -1.0);
  EXPECT_EQ(w.tension_flag, 1);
  EXPECT_EQ(w.saved_platen_z, z);
}

}  // namespace
