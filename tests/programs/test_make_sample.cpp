// The sample case generator: the committed small cases are what the generator
// writes, and the full cases are deck sets their programs can run: 747 clumps
// that neither overlap one another nor the frame, inside the box and the cell
// grid, a deck with a practical time step, a well-posed frame with the nodes
// the result records read, and a load table of 6001 records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frame/frame.hpp"
#include "particle/particle.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

struct sphere {
  double x, y, z, d;
  int clump;
};

std::vector<sphere> read_clumps(const std::string& path, int& blocks) {
  std::istringstream in(read_file(path));
  std::vector<sphere> all;
  blocks = 0;
  int n;
  while (in >> n) {
    ++blocks;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 81);
    for (int j = 0; j < n; ++j) {
      int index;
      sphere s{};
      in >> index >> s.x >> s.y >> s.z >> s.d;
      s.clump = blocks;
      all.push_back(s);
    }
  }
  return all;
}

// The clumps of a full case: 747 of them, about 52000 spheres in all.
std::vector<sphere> read_full_bed(const std::string& dir) {
  int blocks = 0;
  std::vector<sphere> s = read_clumps(dir + "/clump.dat", blocks);
  EXPECT_EQ(blocks, 747);
  EXPECT_LE(s.size(), 52000u);
  EXPECT_GE(s.size(), 51000u);
  return s;
}

// Each test runs in a process of its own (ctest runs them side by side), so
// each writes the full case into a directory named after itself.
std::string write_case(const std::string& options) {
  const std::string d = scratch_dir(std::string("make_sample_full_") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  const std::string cmd = std::string("'") + MAKE_SAMPLE_EXE + "' " + options + " '" + d + "' > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return d;
}

const std::string& full_case() {
  static const std::string dir = write_case("");
  return dir;
}

const std::string& full_split_case() {
  static const std::string dir = write_case("--program splitbox");
  return dir;
}

// The frame of the case in the working directory, set up as the programs do,
// with every node inside the box's floor plan [0, lx] x [0, ly].
const frame_model& set_up_sample_frame(model& m, double lx, double ly) {
  platform::open_unit(m.io, 10, "TRAVLOK.INP", platform::file_status::old_file);
  read_frame_deck(m);
  frame_setup(m);
  const frame_model& f = m.frame;
  for (std::int32_t n = 1; n <= f.node_count; ++n) {
    EXPECT_GE(f.node_x(n), 0.0);
    EXPECT_LE(f.node_x(n), lx);
    EXPECT_GE(f.node_y(n), 0.0);
    EXPECT_LE(f.node_y(n), ly);
  }
  return f;
}

// Largest displacement of the set-up frame under the given nodal loads
// (degree of freedom, N) on its stiffness alone.
double peak_deflection(model& m, const std::vector<std::pair<int, double>>& loads) {
  const frame_model& f = m.frame;
  arr2<double> k = f.k_band;
  vec1<double> u;
  u.create(f.dof_count, 0.0);
  for (const auto& [d, value] : loads) u(d) = value;
  banded_solve(m.io, k, u, f.dof_count, f.band_width);
  double umax = 0.0;
  for (std::int32_t d = 1; d <= f.dof_count; ++d) {
    EXPECT_TRUE(std::isfinite(u(d))) << "degree of freedom " << d;
    umax = std::max(umax, std::fabs(u(d)));
  }
  return umax;
}

// Load table: 6001 records of time and load, one pulse from 1 to 15 kN.
void expect_load_pulses() {
  std::istringstream t(read_file("SleeperForce.txt"));
  double time, load, lo = 1e9, hi = -1e9;
  int records = 0;
  while (t >> time >> load) {
    ++records;
    lo = std::min(lo, load);
    hi = std::max(hi, load);
  }
  EXPECT_EQ(records, 6001);
  EXPECT_NEAR(lo, 1000.0, 1.0);
  EXPECT_NEAR(hi, 15000.0, 1.0);
}

// Spheres of different clumps do not overlap (binned on a 70 mm grid).
long overlaps_between_clumps(const std::vector<sphere>& s) {
  std::map<std::tuple<int, int, int>, std::vector<int>> bins;
  const double cell = 0.07;
  auto key = [&](const sphere& p) {
    return std::make_tuple(static_cast<int>(p.x / cell), static_cast<int>(p.y / cell), static_cast<int>(p.z / cell));
  };
  for (std::size_t i = 0; i < s.size(); ++i) bins[key(s[i])].push_back(static_cast<int>(i));
  long overlaps = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto [bx, by, bz] = key(s[i]);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = bins.find({bx + dx, by + dy, bz + dz});
          if (it == bins.end()) continue;
          for (int j : it->second) {
            const sphere& a = s[i];
            const sphere& b = s[static_cast<std::size_t>(j)];
            if (a.clump == b.clump) continue;
            const double dist = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            overlaps += dist < (a.d + b.d) / 2;
          }
        }
  }
  return overlaps;
}

TEST(MakeSample, CommittedSmallCaseIsWhatTheGeneratorWrites) {
  const std::string dir = scratch_dir("make_sample_small");
  const std::string cmd = std::string("'") + MAKE_SAMPLE_EXE + "' --small '" + dir + "' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"Vorlandeck.inp", "clump.dat", "TRAVLOK.INP", "SleeperForce.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file(dir + "/" + name), read_file(std::string(TRACK_SOURCE_DIR) + "/examples/small/" + name));
  }
  int blocks = 0;
  const std::vector<sphere> s = read_clumps(dir + "/clump.dat", blocks);
  EXPECT_EQ(blocks, 747);
  EXPECT_LT(s.size(), 747u * 5);
}

TEST(MakeSample, UsageErrorsExitNonZero) {
  EXPECT_NE(run_program(MAKE_SAMPLE_EXE, scratch_dir("make_sample_usage")).status, 0);
}

// 747 clumps, about 52000 spheres, in the box and the grid, above the floor,
// apart from one another and from the frame's contact cylinders.
TEST(MakeSample, FullBedFitsTheBoxAndNoClumpsOverlap) {
  const std::vector<sphere> s = read_full_bed(full_case());

  for (const sphere& p : s) {
    const double r = p.d / 2;
    ASSERT_GT(p.d, 0.0);
    ASSERT_GE(p.x - r, 0.0);
    ASSERT_LE(p.x + r, 0.3);
    ASSERT_GE(p.y - r, 0.0);
    ASSERT_LE(p.y + r, 2.4);
    ASSERT_GT(p.z - r, 0.0);  // above the floor
    ASSERT_LT(p.z + r, 0.5);  // below the side walls' top and the grid's
  }

  EXPECT_EQ(overlaps_between_clumps(s), 0);

  // Clear of the 3 mm cylinders of the frame: the sleeper (x = 0.15, z =
  // 0.075, along y) and the rails (z = 0.075, y = 0.45 and 1.95, along x).
  for (const sphere& p : s) {
    const double r = p.d / 2 + 0.003;
    EXPECT_GT(std::hypot(p.x - 0.15, p.z - 0.075), r);
    EXPECT_GT(std::hypot(p.y - 0.45, p.z - 0.075), r);
    EXPECT_GT(std::hypot(p.y - 1.95, p.z - 0.075), r);
  }
}

// The decks read as trackbox reads them, with a time step of 1e-5 to 1e-4 s.
TEST(MakeSample, FullDecksGiveAPracticalRun) {
  const std::string& dir = full_case();
  captured_model cm;
  model& m = cm.m;
  in_directory here(dir);
  read_particle_deck(m);
  EXPECT_FALSE(m.params.restart_flag);
  EXPECT_EQ(m.params.Cmode, 2);
  EXPECT_GT(m.params.dtdem, 1e-5);
  EXPECT_LT(m.params.dtdem, 1.1e-4);
  EXPECT_EQ(m.steps.ncyc, 1);
  EXPECT_LT(m.steps.nstep, 10000);
  EXPECT_EQ(m.walls.load_type, 3);
  EXPECT_EQ(m.walls.Nwall, 13);  // walls 1 to 11 are listed
  EXPECT_EQ(m.walls.xpoint(6), 0.3);
  EXPECT_EQ(m.walls.ypoint(2), 2.4);

  // Frame: 48 nodes, dof 157 at node 27; clamped rail ends make the
  // stiffness positive definite, so a load gives a small finite deflection.
  const frame_model& f = set_up_sample_frame(m, 0.3, 2.4);
  EXPECT_EQ(f.node_count, 48);
  EXPECT_GE(f.dof_count, 157);
  // 1 kN along z at node 8 (sleeper) and along y at node 27 (rail).
  const double umax = peak_deflection(m, {{6 * (8 - 1) + 3, 1000.0}, {6 * (27 - 1) + 2, 1000.0}});
  EXPECT_GT(umax, 1e-9);
  EXPECT_LT(umax, 1e-2);
  expect_load_pulses();
}

// The split decks read as splitbox reads them: eleven walls on eight wall
// points with the split at 0.26 m, a sheared upper box, two cycles, a frame
// with node 44.
TEST(MakeSample, FullSplitDecksGiveAPracticalRun) {
  const std::string& dir = full_split_case();
  captured_model cm;
  model& m = cm.m;
  in_directory here(dir);
  m.box = box_kind::split;
  read_particle_deck_splitbox(m);
  EXPECT_EQ(m.params.Cmode, 2);
  EXPECT_GT(m.params.dtdem, 1e-5);
  EXPECT_LT(m.params.dtdem, 1.1e-4);
  EXPECT_EQ(m.steps.ncyc, 2);
  EXPECT_LT(m.steps.nstep, 15000);
  EXPECT_EQ(m.walls.Nwall, 11);
  EXPECT_EQ(m.walls.xpoint(8), 0.6);
  EXPECT_EQ(m.walls.zpoint(7), static_cast<double>(0.26f));
  EXPECT_EQ(m.walls.ypoint(2), 0.3);
  EXPECT_GT(m.walls.shear_velocity, 0.0);

  const frame_model& f = set_up_sample_frame(m, 0.6, 0.3);
  EXPECT_EQ(f.node_count, 49);
  EXPECT_GE(f.dof_count, 261);
  // In the lower box, which does not move.
  for (std::int32_t n = 1; n <= f.node_count; ++n) EXPECT_LT(f.node_z(n), 0.26);
  // 1 kN down at node 24, near the middle of the clamped beam.
  const double umax = peak_deflection(m, {{6 * (24 - 1) + 3, -1000.0}});
  EXPECT_GT(umax, 1e-9);
  EXPECT_LT(umax, 1e-2);
  expect_load_pulses();
}

// Clumps below and above the split level, inside the box and under the cell
// grid's top at 1.9 m, clear of the beam.
TEST(MakeSample, FullSplitBedLiesOnBothSidesOfTheSplitLevel) {
  const std::vector<sphere> s = read_full_bed(full_split_case());
  std::vector<double> low(748, 1e9), high(748, -1e9);
  for (const sphere& p : s) {
    const double r = p.d / 2;
    ASSERT_GE(p.x - r, 0.0);
    ASSERT_LE(p.x + r, 0.6);
    ASSERT_GE(p.y - r, 0.0);
    ASSERT_LE(p.y + r, 0.3);
    ASSERT_GT(p.z - r, 0.0);
    ASSERT_LT(p.z + r, 1.9);
    low[p.clump] = std::min(low[p.clump], p.z - r);
    high[p.clump] = std::max(high[p.clump], p.z + r);
    // The beam: x along, y = 0.15, z = 0.15, 3 mm contact radius.
    EXPECT_GT(std::hypot(p.y - 0.15, p.z - 0.15), r + 0.003);
  }
  int below = 0, above = 0;
  for (int c = 1; c <= 747; ++c) {
    below += high[c] < 0.26;
    above += low[c] > 0.26;
  }
  EXPECT_GE(below, 90);
  EXPECT_GE(above, 600);
  EXPECT_EQ(overlaps_between_clumps(s), 0);
}

// loadbox runs the split case without its frame deck.
TEST(MakeSample, CommittedSmallSplitCaseIsWhatTheGeneratorWrites) {
  const std::string committed = std::string(TRACK_SOURCE_DIR) + "/examples/small_split/";
  for (const char* program : {"splitbox", "loadbox"}) {
    SCOPED_TRACE(program);
    const std::string dir = scratch_dir(std::string("make_sample_small_") + program);
    const std::string cmd =
        std::string("'") + MAKE_SAMPLE_EXE + "' --small --program " + program + " '" + dir + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* name : {"Vorlandeck.inp", "clump.dat", "SleeperForce.txt"})
      EXPECT_EQ(read_file(dir + "/" + name), read_file(committed + name)) << name;
    if (std::string(program) == "splitbox")
      EXPECT_EQ(read_file(dir + "/TRAVLOK.INP"), read_file(committed + "TRAVLOK.INP"));
    else
      EXPECT_FALSE(file_exists(dir + "/TRAVLOK.INP"));
  }
}

}  // namespace
