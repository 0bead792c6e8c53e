// The restart reader: every record of the file lands in its place, the
// clumps and the cell grid are rebuilt from the tag column, the restart
// branch of trackbox fixes the mean mass and the step counts, and files that
// do not fit the storage are refused.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "programs/stages/restart_branch.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

// Single-precision pi widened to double. The reader's model and the expected mean mass use the
// same constant, because they are compared bit for bit.
constexpr double pi_f = 3.1415927410125732;

// Gives the shortest text that reads back as the same double, which is what lets the tests compare
// with EXPECT_EQ instead of a tolerance. to_chars writes no terminating zero, so the length comes
// from r.ptr.
std::string num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The fields stand in the column order of the file, after the record number, and the tests fill
// them by position, so reordering them changes the meaning of every initializer. The tag is a
// double so that a test can write one that is not whole, such as 1.5.
struct sphere_rec {
  double x, y, z, d, vx, vy, vz, wx, wy, wz, a, b, c, tag;
};
// Serves both contact lists: j is the second sphere in a sphere-sphere record and the wall in a
// sphere-wall record.
struct pair_rec {
  int i, j;
  double fx, fy, fz;
};

// The records of a restart file, written out as the reader expects them.
struct restart_text {
  // The defaults make a file that is accepted. Spheres in use (3), sphere records (4) and capacity
  // (5) all differ, so a size taken from the wrong count shows up in the checks.
  int np = 3, capacity = 5;
  // Each field is 10 columns wide. The 30000 of point 2 has no decimal point, so five implied
  // decimals make it 0.3. Seven points are one more than the deck's NP3 of 6, so the reader has to
  // enlarge the point arrays.
  std::vector<std::string> points = {
      "         1   0.00000   0.00000   0.00000", "         2     30000   2.40000   1.00000",
      "         3   0.00000   0.00000   1.00000", "         4   0.30000   2.40000   1.00000",
      "         5   0.00000   0.00000   0.50000", "         6   0.30000   0.00000   0.00000",
      "         7   0.12500  -0.25000   0.75000"};
  std::vector<std::string> walls = {
      "         1   0.00000   0.00000   0.00000", "         2   0.00000   0.00000   0.00000",
      "         3   0.00000   0.00000   0.00000", "         4   0.00000   0.00000   0.00000",
      "         5   0.00000   0.00000   0.00000", "         6   0.01000   0.00000  -0.02500"};
  int istep = 1234;
  std::vector<sphere_rec> spheres = {
      {0.10, 0.20, 0.05, 0.020, 0.1, 0.0, -0.2, 0.0, 0.0, 0.0, 1.5, 2.5, 3.5, 1},
      {0.11, 0.20, 0.05, 0.016, 0.1, 0.0, -0.2, 0.0, 0.0, 0.0, 4.5, 5.5, 6.5, 1},
      {0.20, 0.40, 0.05, 0.030, 0.0, 0.3, 0.0, 0.0, 0.0, 0.0, 7.5, 8.5, 9.5, 2},
      {0.25, 0.40, 0.05, 0.010, 9.0, 9.0, 9.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 77},  // beyond np
  };
  // Grouped by owner in ascending order, as the compact lists are.
  std::vector<pair_rec> pairs = {{1, 3, 0.5, -0.5, 0.25}, {1, 2, -1.0, 0.0, 0.0}, {2, 3, 1.0, 2.0, 3.0}};
  std::vector<pair_rec> wpairs = {{1, 5, 0.0, 0.0, 0.0}, {3, 5, 0.125, 0.0, -4.0}};
  // Record counts 7 and 9 as written, when not the number of records.
  std::optional<int> pair_count, wpair_count;

  // Record 1 holds the counts, record 5 the start step and number of spheres, records 7 and 9 the
  // contact counts; the refusal messages use these numbers. Counts follow the vector sizes, so a
  // test that resizes a vector still gets a file that agrees with itself.
  std::string text() const {
    std::string s = std::to_string(np) + " " + std::to_string(capacity) + " " + std::to_string(points.size()) + "\n";
    s += "0.0 0.0 0.0 0.0\n";
    for (const std::string& p : points) s += p + "\n";
    for (const std::string& w : walls) s += w + "\n";
    // This record is separated by a comma, the other free-form ones by blanks, so the reader has
    // to take both.
    s += std::to_string(istep) + "," + std::to_string(spheres.size()) + "\n";
    int n = 0;
    for (const sphere_rec& r : spheres) {
      s += std::to_string(++n);
      for (double v : {r.x, r.y, r.z, r.d, r.vx, r.vy, r.vz, r.wx, r.wy, r.wz, r.a, r.b, r.c, r.tag}) s += " " + num(v);
      s += "\n";
    }
    s += std::to_string(pair_count.value_or(static_cast<int>(pairs.size()))) + "\n";
    n = 0;
    for (const pair_rec& p : pairs)
      s += std::to_string(++n) + " " + std::to_string(p.i) + " " + std::to_string(p.j) + " " + num(p.fx) + " " +
           num(p.fy) + " " + num(p.fz) + "\n";
    s += std::to_string(wpair_count.value_or(static_cast<int>(wpairs.size()))) + "\n";
    n = 0;
    for (const pair_rec& p : wpairs)
      s += std::to_string(++n) + " " + std::to_string(p.i) + " " + std::to_string(p.j) + " " + num(p.fx) + " " +
           num(p.fy) + " " + num(p.fz) + "\n";
    return s;
  }
};

// What the particle deck and the main program leave for the restart.
void restart_model(model& m) {
  m.params.restart_file_name = "restart.dat         ";  // 20 characters as read
  m.params.rho = 1000.0;
  m.params.pi = pi_f;
  m.params.young_modulus = 1e7;
  // These limits size the contact lists: 3 pairs for each of 5 places give 15 sphere-sphere
  // entries, and 2 walls for each of the 3 spheres in use give 6 sphere-wall entries. The refusal
  // cases are built to go just past them.
  m.params.mxnb = 3;
  m.params.maxnb_Wp = 2;
  m.clumps.clump_size_limit = 81;
  // The allocators take only the model, so Nwall and NP3 have to be set before the calls that use
  // them.
  m.walls.Nwall = 6;
  alloc_wall_arrays(m);
  m.walls.NP3 = 6;
  alloc_wall_points(m);
  m.grid.cell_size = 0.05;
  m.grid.grid_x0 = m.grid.grid_y0 = m.grid.grid_z0 = -0.1f;
  m.grid.grid_x1 = 0.5;
  m.grid.grid_y1 = 2.5;
  m.grid.grid_z1 = 1.1f;
}

// Status of a refused file (0 when it was read), and its message.
int read_in(captured_model& cm, const std::string& dir, std::string* message = nullptr) {
  in_directory here(dir);
  try {
    read_restart_state(cm.m);
  } catch (const platform::run_ended& e) {
    if (message) *message = e.message;
    return e.status;
  }
  return 0;
}

TEST(RestartReader, EveryRecordLandsInItsPlace) {
  const std::string dir = scratch_dir("restart_round_trip");
  const restart_text file;
  write_file(dir + "/restart.dat", file.text());
  captured_model cm;
  restart_model(cm.m);
  // Stops the test on a refused file, since the checks below index arrays that the reader has to
  // allocate first.
  ASSERT_EQ(read_in(cm, dir), 0) << cm.console_text();
  const model& m = cm.m;
  const sphere_state& s = m.spheres;

  // Record 1 and record 5: np, the count of sphere records as the capacity.
  EXPECT_EQ(s.np, 3);
  EXPECT_EQ(s.sphere_capacity, 4);
  EXPECT_EQ(s.sphere_x.size(), 5);  // allocated by the capacity of record 1
  EXPECT_EQ(m.steps.istep, 1234);

  // Wall points: NP3 from the file, fixed fields, implied decimals.
  EXPECT_EQ(m.walls.NP3, 7);
  ASSERT_EQ(m.walls.xpoint.size(), 7);
  EXPECT_EQ(m.walls.xpoint(2), 0.3);
  EXPECT_EQ(m.walls.ypoint(2), 2.4);
  EXPECT_EQ(m.walls.zpoint(5), 0.5);
  EXPECT_EQ(m.walls.xpoint(7), 0.125);
  EXPECT_EQ(m.walls.ypoint(7), -0.25);
  EXPECT_EQ(m.walls.wall_vx(6), 0.01);
  EXPECT_EQ(m.walls.wall_vz(6), -0.025);
  EXPECT_EQ(m.walls.wall_vx(5), 0.0);

  // Spheres 1 to 4 from their records, sphere 5 as the allocator left it.
  for (std::int32_t i = 1; i <= 4; ++i) {
    // The model's arrays count from 1, the vector of records from 0.
    const sphere_rec& r = file.spheres[static_cast<std::size_t>(i - 1)];
    SCOPED_TRACE("sphere " + std::to_string(i));
    EXPECT_EQ(s.sphere_x(i), r.x);
    EXPECT_EQ(s.sphere_y(i), r.y);
    EXPECT_EQ(s.sphere_z(i), r.z);
    EXPECT_EQ(s.sphere_d(i), r.d);
    EXPECT_EQ(s.sphere_vx(i), r.vx);
    EXPECT_EQ(s.sphere_vz(i), r.vz);
    EXPECT_EQ(s.sphere_wy(i), r.wy);
    EXPECT_EQ(s.sphere_aux_a(i), r.a);
    EXPECT_EQ(s.sphere_aux_b(i), r.b);
    EXPECT_EQ(s.sphere_aux_c(i), r.c);
    EXPECT_EQ(s.sphere_tag(i), r.tag);
  }
  // No record exists for sphere 5, so it shows the allocator's values: its own number as tag,
  // diameter 0 and the deck's Young's modulus.
  EXPECT_EQ(s.sphere_tag(5), 5.0);
  EXPECT_EQ(s.sphere_d(5), 0.0);
  EXPECT_EQ(s.sphere_E(5), 1e7);

  // Contact records in file order, counts per owner.
  EXPECT_EQ(m.pairs.n_pair, 3);
  EXPECT_EQ(m.pairs.pair_i(2), 1);
  EXPECT_EQ(m.pairs.pair_j(2), 2);
  EXPECT_EQ(m.pairs.pair_ft_x(1), 0.5);
  EXPECT_EQ(m.pairs.pair_ft_z(3), 3.0);
  // Only the first sphere of a record counts as its owner: sphere 3 is the partner in two records
  // and still has a count of 0.
  EXPECT_EQ(m.pairs.nnb(1), 2);
  EXPECT_EQ(m.pairs.nnb(2), 1);
  EXPECT_EQ(m.pairs.nnb(3), 0);
  EXPECT_EQ(m.pairs.pair_fn(1), 0.0);  // the other history stays 0
  EXPECT_EQ(m.wpairs.n_wpair, 2);
  EXPECT_EQ(m.wpairs.wpair_sphere(2), 3);
  EXPECT_EQ(m.wpairs.wpair_wall(2), 5);
  EXPECT_EQ(m.wpairs.wpair_ft_z(2), -4.0);
  EXPECT_EQ(m.wpairs.nwnb(1), 1);
  EXPECT_EQ(m.wpairs.nwnb(3), 1);
  // Sized by maxnb_Wp = 2 times the 3 spheres in use, not by either capacity.
  EXPECT_EQ(m.wpairs.wpair_sphere.size(), 2 * 3);

  // Clumps from the tags: {1, 2} and {3}; sphere 4 is not in use.
  const clump_state& c = m.clumps;
  EXPECT_EQ(c.NCL, 2);
  // The deck's size limit is taken over as it is, although the largest clump here has 2 members.
  EXPECT_EQ(c.max_clump_size, 81);
  EXPECT_EQ(c.clump_nmember(1), 2);
  EXPECT_EQ(c.clump_member(1, 1), 1);
  EXPECT_EQ(c.clump_member(1, 2), 2);
  EXPECT_EQ(c.clump_nmember(2), 1);
  EXPECT_EQ(c.clump_member(2, 1), 3);
  EXPECT_EQ(s.sphere_clump(1), 1);
  EXPECT_EQ(s.sphere_clump(3), 2);
  EXPECT_NEAR(c.clump_x(2), 0.20, 1e-12);
  EXPECT_NEAR(c.clump_vy(2), 0.3, 1e-15);
  // Both members move alike and do not spin, so the clump velocity must equal theirs up to
  // rounding, although their masses differ.
  EXPECT_NEAR(c.clump_vx(1), 0.1, 1e-15);
  EXPECT_NEAR(c.clump_vz(1), -0.2, 1e-15);
  // The file holds no orientation, so a rebuilt clump starts unrotated: quaternion 1, 0, 0, 0 and
  // the unit matrix.
  EXPECT_EQ(c.clump_q0(1), 1.0);
  EXPECT_EQ(c.clump_rot(1, 2, 2), 1.0);
  EXPECT_EQ(c.clump_rot(1, 1, 2), 0.0);

  // The cell grid over the preset box (no sphere lies outside it).
  EXPECT_EQ(m.grid.grid_nx, 13);
  EXPECT_EQ(m.grid.grid_ny, 53);
  EXPECT_EQ(m.grid.grid_nz, 25);
  EXPECT_EQ(m.grid.cell_members.size4(), 30);
  EXPECT_FALSE(platform::unit_is_open(m.io, 99));
}

// A fresh-start bed written to a restart file, every clump moving rigidly,
// comes back with the same mass properties and the same motion.
TEST(RestartReader, RebuiltClumpsMatchTheFreshStartOfTheSameBed) {
  const std::string fresh_dir = scratch_dir("restart_from_fresh_start_bed");
  // The setup runs inside the scratch directory, so the example clump file is copied there first.
  write_file(fresh_dir + "/clump.dat", read_file(std::string(TRACK_SOURCE_DIR) + "/examples/small/clump.dat"));
  captured_model fresh;
  model& f = fresh.m;
  restart_model(f);
  f.params.rho = 2600.0;
  // A divisor of 1 leaves the cell size at the 0.05 m the restarted model also has, without which
  // the grids at the end could not agree.
  f.params.length_divisor = 1.0;
  {
    in_directory here(fresh_dir);
    fresh_start_setup(f);
  }
  const std::int32_t ncl = f.clumps.NCL;

  // Rigid motion of clump c: V = (c, -2c, 3c) mm/s, omega = (0.5, -1, 2) c / 100 rad/s.
  auto V = [](std::int32_t c, int axis) { return 1e-3 * c * (axis == 0 ? 1 : axis == 1 ? -2 : 3); };
  // The spin differs from clump to clump, so mixed-up clumps are noticed: clump 2 turns at (0.01,
  // -0.02, 0.04) rad/s.
  auto W = [](std::int32_t c, int axis) { return 0.01 * c * (axis == 0 ? 0.5 : axis == 1 ? -1.0 : 2.0); };
  restart_text file;
  file.np = f.spheres.np;
  file.capacity = f.spheres.np + 10;
  // Drops the seventh wall point, which leaves the six the fresh model has.
  file.points.resize(6);
  file.spheres.clear();
  for (std::int32_t k = 1; k <= f.spheres.np; ++k) {
    const std::int32_t c = f.spheres.sphere_clump(k);
    const double rx = f.spheres.sphere_x(k) - f.clumps.clump_x(c), ry = f.spheres.sphere_y(k) - f.clumps.clump_y(c),
                 rz = f.spheres.sphere_z(k) - f.clumps.clump_z(c);
    const double wx = W(c, 0), wy = W(c, 1), wz = W(c, 2);
    // Each sphere moves with V + omega x r, r being its offset from the clump centre. These spin
    // terms cancel in the mass-weighted mean, so the reader can get V back only if it weights by
    // mass. Using the clump number as the tag keeps the clumps in their order.
    file.spheres.push_back({f.spheres.sphere_x(k), f.spheres.sphere_y(k), f.spheres.sphere_z(k), f.spheres.sphere_d(k),
                            V(c, 0) + (wy * rz - wz * ry), V(c, 1) + (wz * rx - wx * rz), V(c, 2) + (wx * ry - wy * rx),
                            wx, wy, wz, 0.0, 0.0, 0.0, static_cast<double>(c)});
  }
  // The default contacts belong to the three-sphere bed; without them the file states a count of 0
  // for both lists.
  file.pairs.clear();
  file.wpairs.clear();
  const std::string dir = scratch_dir("restart_from_fresh_start_file");
  write_file(dir + "/restart.dat", file.text());

  captured_model cm;
  restart_model(cm.m);
  // Has to match the density of the fresh bed and be set before the read, because the masses and
  // inertias are worked out during it.
  cm.m.params.rho = 2600.0;
  ASSERT_EQ(read_in(cm, dir), 0) << cm.console_text();
  const clump_state& a = f.clumps;
  const clump_state& b = cm.m.clumps;
  ASSERT_EQ(b.NCL, ncl);
  for (std::int32_t c = 1; c <= ncl; ++c) {
    SCOPED_TRACE("clump " + std::to_string(c));
    ASSERT_EQ(b.clump_nmember(c), a.clump_nmember(c));
    // Masses, centres and inertias are compared exactly: positions and diameters survive the text
    // unchanged, so both paths have to sum in the same order to agree to the last bit.
    EXPECT_EQ(b.clump_mass(c), a.clump_mass(c));
    EXPECT_EQ(b.clump_x(c), a.clump_x(c));
    EXPECT_EQ(b.clump_y(c), a.clump_y(c));
    EXPECT_EQ(b.clump_z(c), a.clump_z(c));
    EXPECT_EQ(b.clump_inertia_1(c), a.clump_inertia_1(c));
    EXPECT_EQ(b.clump_inertia_2(c), a.clump_inertia_2(c));
    EXPECT_EQ(b.clump_inertia_3(c), a.clump_inertia_3(c));
    // The velocity is recovered from sums over the members, so it carries rounding; the spin is
    // the same in each member and is compared exactly.
    EXPECT_NEAR(b.clump_vx(c), V(c, 0), 1e-12);
    EXPECT_NEAR(b.clump_vy(c), V(c, 1), 1e-12);
    EXPECT_NEAR(b.clump_vz(c), V(c, 2), 1e-12);
    EXPECT_EQ(b.clump_wz(c), W(c, 2));
    EXPECT_EQ(b.clump_wb_2(c), W(c, 1));  // body axes = world axes at the restart
  }
  // The same cell grid as the fresh start (cell size not divided here: 1).
  EXPECT_EQ(cm.m.grid.grid_nx, f.grid.grid_nx);
  EXPECT_EQ(cm.m.grid.grid_ny, f.grid.grid_ny);
  EXPECT_EQ(cm.m.grid.grid_nz, f.grid.grid_nz);
}

TEST(RestartBranch, PrintsTheMeanMassAndFixesTheStepCounts) {
  // The start step is raised to three times the stable third when the file's is lower: 1234
  // becomes 3000, while 5000 stays. The cycles are then added: 3000 + 500 * 2 = 4000. In the last
  // case 2147482647 + 1000 is exactly 2147483647.
  const struct {
    int file_istep, stable, cycle, ncyc, expected_istep;
  } cases[] = {{1234, 1000, 500, 2, 3000}, {5000, 1000, 500, 2, 5000},
               // The run ends at the largest 32-bit step count.
               {2147482647, 1000, 500, 2, 2147482647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_istep);
    const std::string dir = scratch_dir("restart_branch_" + std::to_string(c.file_istep));
    restart_text file;
    file.istep = c.file_istep;
    write_file(dir + "/restart.dat", file.text());
    captured_model cm;
    restart_model(cm.m);
    cm.m.steps.stable_third_steps = c.stable;
    cm.m.steps.cycle_steps = c.cycle;
    cm.m.steps.ncyc = c.ncyc;
    {
      in_directory here(dir);
      restart_branch(cm.m);
    }
    EXPECT_EQ(cm.m.steps.istep, c.expected_istep);
    EXPECT_EQ(cm.m.steps.nstep, c.cycle * c.ncyc + c.expected_istep);
    // Spheres of 20, 16 and 30 mm at 1000 kg/m^3.
    const double expected =
        (4 * 1000.0 / 3 * pi_f * (0.01 * 0.01 * 0.01) + 4 * 1000.0 / 3 * pi_f * (0.008 * 0.008 * 0.008) +
         4 * 1000.0 / 3 * pi_f * (0.015 * 0.015 * 0.015)) /
        3;
    // Only the 3 spheres in use enter the mean, not the fourth record. The expected value keeps
    // one order of multiplication for each sphere, since a different grouping could change the
    // last bit.
    EXPECT_EQ(cm.m.massmean, expected);
    EXPECT_NE(cm.console_text().find(platform::format_free({"massmean:", expected})[0]), std::string::npos);
  }
}

TEST(RestartReader, RefusesFilesBeyondTheStorage) {
  // Each case starts from this accepted file and changes it, so that the refusal can be traced to
  // that change.
  restart_text base;
  std::vector<sphere_rec> crowd;  // 82 spheres of one clump
  for (int k = 0; k < 82; ++k) crowd.push_back({0.1 + 0.001 * k, 0.2, 0.05, 0.01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  // The words are pieces the message must contain, so the rest of its wording may change freely.
  // The deck function covers limits that depend on the model and not on the file.
  struct refusal {
    const char* name;
    restart_text file;
    std::vector<std::string> words;
    std::function<void(model&)> deck = [](model&) {};  // what the particle deck left
  };
  std::vector<refusal> cases;
  auto add = [&](const char* name, auto change, std::vector<std::string> words,
                 std::function<void(model&)> deck = [](model&) {}) {
    restart_text f = base;
    change(f);
    cases.push_back({name, f, words, deck});
  };
  // A time step of 0.1 ms: the bed region (preset grid box and wall points)
  // is 2.65 m at most, so a body may move up to 26500 m/s and turn up to
  // pi / 1e-4 = 31416 rad/s.
  auto step = [](model& m) { m.params.dtdem = 1e-4; };
  add("np above capacity", [](restart_text& f) { f.np = 6; }, {"record 1", "6 spheres", "capacity 5"});
  add("too few wall points", [](restart_text& f) { f.points.resize(5); }, {"record 1", "5 wall points"});
  // Arrays are allocated by the capacity in record 1, so a sixth sphere record would have no place
  // in them.
  add("sphere records above capacity", [](restart_text& f) { f.spheres.resize(6, f.spheres[0]); },
      {"record 5", "6 sphere records", "capacity 5"});
  // With 2 records for 3 spheres in use, sphere 3 would keep the allocator's diameter of 0.
  add("fewer sphere records than np", [](restart_text& f) { f.spheres.resize(2); },
      {"record 5", "2 sphere records", "3 spheres in use"});
  // The added records name spheres 4 and 5, which are not in use and would be refused themselves.
  // The message must still be about the count, so the count has to be checked before the records
  // are read.
  add("too many sphere-sphere records", [](restart_text& f) { f.pairs.resize(16, {4, 5, 0, 0, 0}); },
      {"record 7", "16 sphere-sphere records", "15 entries"});
  // Every sphere and wall a contact record names indexes the arrays when the
  // forces run on the lists as read: one of the 3 spheres in use (capacity
  // 5) and of the 6 walls.
  add("first sphere zero", [](restart_text& f) { f.pairs[1].i = 0; }, {"sphere-sphere record 2", "first sphere = 0"});
  add("first sphere beyond capacity", [](restart_text& f) { f.pairs[2].i = 6; },
      {"sphere-sphere record 3", "first sphere = 6", "3 spheres in use"});
  // Sphere 4 has a record and lies within the capacity, but contacts may only name spheres 1 to
  // np.
  add("first sphere beyond np", [](restart_text& f) { f.pairs[2].i = 4; },
      {"sphere-sphere record 3", "first sphere = 4", "3 spheres in use"});
  add("second sphere far beyond np", [](restart_text& f) { f.pairs[0].j = 999999; },
      {"sphere-sphere record 1", "second sphere = 999999", "3 spheres in use"});
  add("second sphere beyond np", [](restart_text& f) { f.pairs[2].j = 4; },
      {"sphere-sphere record 3", "second sphere = 4"});
  add("second sphere zero", [](restart_text& f) { f.pairs[1].j = 0; }, {"sphere-sphere record 2", "second sphere = 0"});
  add("second sphere negative", [](restart_text& f) { f.pairs[1].j = -7; },
      {"sphere-sphere record 2", "second sphere = -7"});
  add("a sphere paired with itself", [](restart_text& f) { f.pairs[2].j = 2; },
      {"sphere-sphere record 3", "second sphere = 2", "not with itself"});
  add("negative sphere-sphere count", [](restart_text& f) { f.pair_count = -1; }, {"record 7", "n_pair = -1"});
  add("negative sphere-wall count", [](restart_text& f) { f.wpair_count = -1; }, {"record 9", "n_wpair = -1"});
  add("wall zero", [](restart_text& f) { f.wpairs[1].j = 0; }, {"sphere-wall record 2", "wall = 0", "Nwall = 6"});
  add("wall beyond Nwall", [](restart_text& f) { f.wpairs[0].j = 7; }, {"sphere-wall record 1", "wall = 7"});
  // Two more records in front give sphere 1 four pairs, one over mxnb, while the total of 5 is
  // well within 15. The repeated pair 1-2 is not itself the reason for refusal.
  add("more than mxnb pairs of one sphere",
      [](restart_text& f) { f.pairs.insert(f.pairs.begin(), 2, {1, 2, 0, 0, 0}); },
      {"sphere-sphere record 4", "sphere 1", "mxnb = 3"});
  add("too many sphere-wall records", [](restart_text& f) { f.wpairs.resize(7, {1, 1, 0, 0, 0}); },
      {"record 9", "7 sphere-wall records", "6 entries"});
  add("wall record beyond np", [](restart_text& f) { f.wpairs[0].i = 4; },
      {"sphere-wall record 1", "sphere = 4", "3 spheres in use"});
  // The two added records fill sphere 1's places, so its original record, now the third, is the
  // one refused; the total of 4 still fits the 6 entries.
  add("more than maxnb_Wp walls of one sphere",
      [](restart_text& f) { f.wpairs.insert(f.wpairs.begin(), 2, {1, 2, 0, 0, 0}); },
      {"sphere-wall record 3", "sphere 1", "maxnb_Wp = 2"});
  add("no sphere in use", [](restart_text& f) { f.np = 0; }, {"record 1", "0 spheres in use"});
  add("negative sphere count", [](restart_text& f) { f.np = -3; }, {"record 1", "-3 spheres in use"});
  // The file is acceptable here; the deck's limit gives 3 * 1000000000 entries, beyond the largest
  // 32-bit value, 2147483647.
  add("sphere-wall list beyond 32 bits", [](restart_text&) {}, {"record 1", "maxnb_Wp = 1000000000", "3000000000"},
      [](model& m) { m.params.maxnb_Wp = 1000000000; });
  // The owners now read 1, 2, 1. The lists are compact with counts per owner, so the records of
  // one sphere have to stand together.
  add("sphere-sphere records not grouped", [](restart_text& f) { std::swap(f.pairs[1], f.pairs[2]); },
      {"sphere-sphere record 3", "first sphere 1 follows the records of first sphere 2"});
  add("sphere-wall records not grouped", [](restart_text& f) { std::swap(f.wpairs[0], f.wpairs[1]); },
      {"sphere-wall record 2", "sphere 1 follows the records of sphere 3"});
  // The start step fits 32 bits by itself, but with one cycle of 3522 steps the run would end at
  // 2147487122, above 2147483647.
  add("start step beyond 32 bits", [](restart_text& f) { f.istep = 2147483600; }, {"record 5", "start step = 2147483600"},
      [](model& m) { m.steps.ncyc = 1, m.steps.cycle_steps = 3522; });
  add("diameter of a kilometre", [](restart_text& f) { f.spheres[1].d = 1e3; }, {"sphere record 2", "diameter = 1000"});
  add("x far outside the box", [](restart_text& f) { f.spheres[0].x = 1e300; }, {"sphere record 1", "x = 1e+300"});
  add("z below the box", [](restart_text& f) { f.spheres[2].z = -3.0; }, {"sphere record 3", "z = -3"});
  // An exponent with a decimal point overrides the implied decimals, so the field reads as 10000.
  add("wall point of ten kilometres", [](restart_text& f) { f.points[1] = "         2    1.0E+4   2.40000   1.00000"; },
      {"wall-point record 2", "x = 10000"});
  add("sphere velocity", [](restart_text& f) { f.spheres[1].vy = 1e300; }, {"sphere record 2", "vy = 1e+300"}, step);
  // The limit applies to the magnitude: -40000 lies beyond 31416 in the negative direction.
  add("sphere spin", [](restart_text& f) { f.spheres[0].wz = -4e4; }, {"sphere record 1", "wz = -40000"}, step);
  add("wall velocity", [](restart_text& f) { f.walls[5] = "         6   1.0E+30   0.00000   0.00000"; },
      {"wall-velocity record 6", "vx = 1e+30"}, step);
  add("tag zero", [](restart_text& f) { f.spheres[1].tag = 0; }, {"sphere record 2", "tag 0"});
  add("tag not whole", [](restart_text& f) { f.spheres[2].tag = 1.5; }, {"sphere record 3", "tag 1.5"});
  add("tag beyond np", [](restart_text& f) { f.spheres[2].tag = 4; }, {"sphere record 3", "tag 4", "3 spheres"});
  // The tags 1, 1, 3 are all within np, yet clump 2 would have no member, so they must run from 1
  // without a gap.
  add("tags with a gap", [](restart_text& f) { f.spheres[2].tag = 3; }, {"no sphere is tagged 2"});
  add("zero diameter", [](restart_text& f) { f.spheres[0].d = 0; }, {"sphere record 1", "diameter 0"});
  // np and the capacity grow with the spheres, so the clump size limit of 81 is the one that is
  // passed.
  add("82 spheres of one clump", [&](restart_text& f) {
        f.np = 82;
        f.capacity = 82;
        f.spheres = crowd;
      },
      {"82 spheres are tagged 1", "81"});
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The position in the table names the directory, which keeps each case's file apart. It relies
    // on c being a reference into the vector, not a copy.
    const std::string dir = scratch_dir(std::string("restart_refused_") + std::to_string(&c - cases.data()));
    write_file(dir + "/restart.dat", c.file.text());
    captured_model cm;
    restart_model(cm.m);
    // Runs after the common deck values, so that its changes stay, and before the read that
    // depends on them.
    c.deck(cm.m);
    std::string message;
    // A file that can be read but does not fit ends with status 2, unlike a missing file (29) or
    // one that stops early (24).
    EXPECT_EQ(read_in(cm, dir, &message), 2);
    EXPECT_NE(message.find("restart file restart.dat"), std::string::npos) << message;
    for (const std::string& w : c.words) EXPECT_NE(message.find(w), std::string::npos) << message;
  }
}

TEST(RestartReader, MissingOrShortFileEndsTheRunWithTheFileMessage) {
  {
    const std::string dir = scratch_dir("restart_missing");
    captured_model cm;
    restart_model(cm.m);
    std::string message;
    EXPECT_EQ(read_in(cm, dir, &message), 29);
    EXPECT_NE(message.find("restart.dat"), std::string::npos) << message;
  }
  {
    const std::string dir = scratch_dir("restart_short");
    std::string text = restart_text().text();
    // The last "2" directly before a line end is the sphere-wall count, because neither default
    // sphere-wall record ends in 2. Changing the last force of those records could move the cut.
    text.resize(text.rfind("2\n"));  // cut before the sphere-wall count
    write_file(dir + "/restart.dat", text);
    captured_model cm;
    restart_model(cm.m);
    std::string message;
    EXPECT_EQ(read_in(cm, dir, &message), 24);
    EXPECT_NE(message.find("restart.dat"), std::string::npos) << message;
  }
}

}  // namespace
