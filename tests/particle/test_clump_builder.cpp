// The clump builder and the fresh start: numbering of the template spheres,
// the cell integration of mass, centre and moments (checked against analytic
// values and, bit for bit, against a plain cell-by-cell integration), the
// report Masscenter.dat, the widened cell-grid box and the refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

constexpr double pi_f = 3.1415927410125732;  // the run's single-precision pi

struct ball {
  double x, y, z, d;
};

// The plain integration: every cell of the clump's box in the order x, y, z
// (z innermost), each tested against the members in order up to the first
// that holds it. Returns mass, centre and the three moments.
struct mass_props {
  double mass, x, y, z, i1, i2, i3;
};
mass_props reference_integration(const std::vector<ball>& mem, double rho) {
  double xmin = 1e10f, ymin = 1e10f, zmin = 1e10f, xmax = -1e10f, ymax = -1e10f, zmax = -1e10f;
  double dmin = 1e10;
  for (const ball& b : mem) {
    xmin = std::min(xmin, b.x - b.d / 2);
    ymin = std::min(ymin, b.y - b.d / 2);
    zmin = std::min(zmin, b.z - b.d / 2);
    xmax = std::max(xmax, b.x + b.d / 2);
    ymax = std::max(ymax, b.y + b.d / 2);
    zmax = std::max(zmax, b.z + b.d / 2);
    dmin = std::min(dmin, b.d);
  }
  const double h = dmin / 20;
  const long nx = static_cast<long>((xmax - xmin) / h + 1);
  const long ny = static_cast<long>((ymax - ymin) / h + 1);
  const long nz = static_cast<long>((zmax - zmin) / h + 1);
  const double dm = rho * (h * h * h);
  auto inside = [&](double x, double y, double z) {
    for (const ball& b : mem) {
      const double dx = x - b.x, dy = y - b.y, dz = z - b.z;
      if (b.d / 2 > std::sqrt(dx * dx + dy * dy + dz * dz)) return true;
    }
    return false;
  };
  mass_props r{};
  double mass = 0, sx = 0, sy = 0, sz = 0;
  for (long i = 1; i <= nx; ++i)
    for (long j = 1; j <= ny; ++j)
      for (long l = 1; l <= nz; ++l) {
        const double x = xmin + (i - 0.5) * h, y = ymin + (j - 0.5) * h, z = zmin + (l - 0.5) * h;
        if (!inside(x, y, z)) continue;
        mass += dm;
        sx += dm * x;
        sy += dm * y;
        sz += dm * z;
      }
  r.x = sx / mass;
  r.y = sy / mass;
  r.z = sz / mass;
  for (long i = 1; i <= nx; ++i)
    for (long j = 1; j <= ny; ++j)
      for (long l = 1; l <= nz; ++l) {
        const double x = xmin + (i - 0.5) * h, y = ymin + (j - 0.5) * h, z = zmin + (l - 0.5) * h;
        if (!inside(x, y, z)) continue;
        r.mass += dm;
        r.i1 += dm * ((y - r.y) * (y - r.y) + (z - r.z) * (z - r.z));
        r.i2 += dm * ((x - r.x) * (x - r.x) + (z - r.z) * (z - r.z));
        r.i3 += dm * ((x - r.x) * (x - r.x) + (y - r.y) * (y - r.y));
      }
  return r;
}

// A model holding one clump made of the given spheres (spheres 1..n).
void one_clump(model& m, const std::vector<ball>& mem, double rho) {
  m.params.rho = rho;
  m.params.pi = pi_f;
  const std::int32_t n = static_cast<std::int32_t>(mem.size());
  m.spheres.np = n;
  m.spheres.sphere_capacity = n;
  m.spheres.sphere_x.create(n, 0.0);
  m.spheres.sphere_y.create(n, 0.0);
  m.spheres.sphere_z.create(n, 0.0);
  m.spheres.sphere_d.create(n, 0.0);
  m.clumps.NCL = 1;
  m.clumps.clump_nmember.create(1, n);
  m.clumps.clump_member.create(1, n, 0);
  for (auto* v : {&m.clumps.clump_mass, &m.clumps.clump_x, &m.clumps.clump_y, &m.clumps.clump_z,
                  &m.clumps.clump_inertia_1, &m.clumps.clump_inertia_2, &m.clumps.clump_inertia_3})
    v->create(1, 0.0);
  for (std::int32_t k = 1; k <= n; ++k) {
    const ball& b = mem[static_cast<std::size_t>(k - 1)];
    m.spheres.sphere_x(k) = b.x;
    m.spheres.sphere_y(k) = b.y;
    m.spheres.sphere_z(k) = b.z;
    m.spheres.sphere_d(k) = b.d;
    m.clumps.clump_member(1, k) = k;
  }
}

mass_props integrate(const std::vector<ball>& mem, double rho) {
  model m;
  one_clump(m, mem, rho);
  clump_mass_properties(m, 1);
  const clump_state& c = m.clumps;
  return {c.clump_mass(1), c.clump_x(1), c.clump_y(1), c.clump_z(1),
          c.clump_inertia_1(1), c.clump_inertia_2(1), c.clump_inertia_3(1)};
}

void expect_identical(const mass_props& a, const mass_props& b) {
  EXPECT_EQ(a.mass, b.mass);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.i1, b.i1);
  EXPECT_EQ(a.i2, b.i2);
  EXPECT_EQ(a.i3, b.i3);
}

// A small fixed generator for irregular test clumps.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * 0x1.0p-53;
  }
};

std::vector<ball> irregular_clump(std::uint64_t seed, int n) {
  lcg r{seed};
  std::vector<ball> mem;
  for (int k = 0; k < n; ++k) {
    const double d = 0.016 + 0.014 * r.next();
    mem.push_back({0.1 + 0.04 * (r.next() - 0.5), 1.3 + 0.05 * (r.next() - 0.5), 0.2 + 0.03 * (r.next() - 0.5), d});
  }
  return mem;
}

TEST(ClumpIntegration, OneSphereIsABallAboutItsCentre) {
  const ball b{0.05, 0.11, 0.07, 0.02};
  const double rho = 2600.0;
  const mass_props p = integrate({b}, rho);
  const double r = b.d / 2;
  const double exact_mass = 4.0 / 3.0 * M_PI * r * r * r * rho;
  EXPECT_NEAR(p.mass / exact_mass, 1.0, 0.02);  // digitised with 20 cells per diameter
  EXPECT_NEAR(p.x, b.x, 1e-12);
  EXPECT_NEAR(p.y, b.y, 1e-12);
  EXPECT_NEAR(p.z, b.z, 1e-12);
  // The moments of a ball agree with one another and with 2/5 m r^2.
  EXPECT_NEAR(p.i1 / p.i2, 1.0, 1e-9);
  EXPECT_NEAR(p.i1 / p.i3, 1.0, 1e-9);
  EXPECT_NEAR(p.i1 / (0.4 * p.mass * r * r), 1.0, 0.03);
  expect_identical(p, reference_integration({b}, rho));
}

TEST(ClumpIntegration, OverlapOfTwoSpheresCountsOnce) {
  const double R = 0.01, dist = 0.01;
  const std::vector<ball> two = {{0.2, 0.3, 0.4, 2 * R}, {0.2 + dist, 0.3, 0.4, 2 * R}};
  const double rho = 1000.0;
  const mass_props p = integrate(two, rho);
  const double ball_volume = 4.0 / 3.0 * M_PI * R * R * R;
  const double lens = M_PI * (4 * R + dist) * (2 * R - dist) * (2 * R - dist) / 12;
  const double union_mass = rho * (2 * ball_volume - lens);
  EXPECT_NEAR(p.mass / union_mass, 1.0, 0.02);
  EXPECT_LT(p.mass, 0.9 * rho * 2 * ball_volume);  // well below counting both in full
  // Symmetric pair: the centre lies midway on the line of centres.
  EXPECT_NEAR(p.x, 0.2 + dist / 2, 1e-12);
  EXPECT_NEAR(p.y, 0.3, 1e-12);
  EXPECT_NEAR(p.z, 0.4, 1e-12);
  EXPECT_NEAR(p.i2 / p.i3, 1.0, 1e-9);  // about y and z alike
  EXPECT_LT(p.i1, p.i2);                // least about the line of centres
  expect_identical(p, reference_integration(two, rho));
}

// Cell centres that lie exactly on a member's surface are outside. All
// coordinates are multiples of 1/32, so every distance is exact: the member
// of radius 10 h has cells at exactly 10 h from its centre, some of them
// outside the large member.
TEST(ClumpIntegration, CellCentreOnTheSurfaceIsOutside) {
  const double h = 1.0 / 16;
  const std::vector<ball> mem = {{0.0, 0.0, 0.0, 2.5}, {1.0 + h / 2, h / 2, h / 2, 20 * h}};
  const double rho = 1.0;
  const mass_props p = integrate(mem, rho);
  expect_identical(p, reference_integration(mem, rho));

  // The same cells counted with the surface taken as inside.
  const double xmin = -1.25, ymin = -1.25, zmin = -1.25;
  const long nx = static_cast<long>((1.0 + h / 2 + 10 * h - xmin) / h + 1);
  const long ny = static_cast<long>(2.5 / h + 1), nz = ny;
  long strict = 0, closed = 0;
  for (long i = 1; i <= nx; ++i)
    for (long j = 1; j <= ny; ++j)
      for (long l = 1; l <= nz; ++l) {
        const double x = xmin + (i - 0.5) * h, y = ymin + (j - 0.5) * h, z = zmin + (l - 0.5) * h;
        bool in = false, on = false;
        for (const ball& b : mem) {
          const double dx = x - b.x, dy = y - b.y, dz = z - b.z;
          const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
          in = in || b.d / 2 > dist;
          on = on || b.d / 2 >= dist;
        }
        strict += in;
        closed += on;
      }
  ASSERT_GT(closed, strict);  // there are such surface cells
  EXPECT_EQ(p.mass, static_cast<double>(strict) * (rho * (h * h * h)));
}

TEST(ClumpIntegration, IrregularClumpsMatchThePlainIntegrationBitForBit) {
  const struct {
    std::uint64_t seed;
    int n;
  } cases[] = {{1, 81}, {7, 40}, {12, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const std::vector<ball> mem = irregular_clump(c.seed, c.n);
    expect_identical(integrate(mem, 2650.0), reference_integration(mem, 2650.0));
  }
}

// Centres on a lattice of 2.5 mm and members of 20 mm beside smaller ones: many
// cell centres lie at the same distances from several members, and the ends of
// the runs along z meet rounding ties.
TEST(ClumpIntegration, LatticeAlignedClumpsMatchThePlainIntegrationBitForBit) {
  for (const std::uint64_t seed : {3u, 17u, 29u, 41u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    lcg r{seed * 977};
    const int n = 2 + static_cast<int>(r.next() * 10);
    std::vector<ball> mem;
    for (int k = 0; k < n; ++k) {
      const double d = r.next() < 0.5 ? 0.02 : 0.005 + 0.02 * r.next();
      auto snap = [&](double v) { return std::round(v / 0.0025) * 0.0025; };
      mem.push_back({snap(0.1 + 0.03 * (r.next() - 0.5)), snap(1.3 + 0.03 * (r.next() - 0.5)),
                     snap(0.2 + 0.03 * (r.next() - 0.5)), d});
    }
    expect_identical(integrate(mem, 2650.0), reference_integration(mem, 2650.0));
  }
}

// ---------------------------------------------------------------------------
// build_clumps and fresh_start_setup on a clump.dat in a scratch directory.

// 747 one-sphere clumps of 10 mm on a 50 mm lattice inside the preset box;
// blocks may be replaced by hand-written text.
std::string lattice_clumps(const std::vector<std::pair<int, std::string>>& replaced = {}) {
  std::string s;
  int k = 0;
  for (int icl = 1; icl <= 747; ++icl) {
    bool done = false;
    for (const auto& r : replaced)
      if (r.first == icl) {
        s += r.second;
        done = true;
      }
    if (done) continue;
    const int ix = (icl - 1) % 6, iy = (icl - 1) / 6 % 40, iz = (icl - 1) / 240;
    char line[160];
    std::snprintf(line, sizeof line, "1\n%d %.3f %.3f %.3f 0.010\n", ++k, 0.05 + 0.05 * ix, 0.05 + 0.05 * iy,
                  0.05 + 0.05 * iz);
    s += line;
  }
  return s;
}

// A model ready for the fresh start: the values the particle deck and the
// main program leave behind.
void fresh_start_model(model& m) {
  m.params.rho = 1000.0;
  m.params.pi = pi_f;
  m.params.young_modulus = 1e7;
  m.params.mxnb = 2;
  m.params.maxnb_Wp = 2;
  m.params.length_divisor = 2.0;
  m.clumps.clump_size_limit = 81;
  m.grid.cell_size = 0.1;
  m.grid.grid_x0 = -0.1f;
  m.grid.grid_y0 = -0.1f;
  m.grid.grid_z0 = -0.1f;
  m.grid.grid_x1 = 0.5;
  m.grid.grid_y1 = 2.5;
  m.grid.grid_z1 = 1.1f;
}

// Runs the fresh start in a directory; returns the exit status of a refused
// file (0 when it ran through).
int run_fresh_start(captured_model& cm, const std::string& dir, std::string* message = nullptr) {
  in_directory here(dir);
  try {
    fresh_start_setup(cm.m);
  } catch (const platform::run_ended& e) {
    if (message) *message = e.message;
    return e.status;
  }
  platform::close_all_units(cm.m.io);
  return 0;
}

TEST(FreshStart, NumbersTheSpheresAndReportsEachClump) {
  const std::string dir = scratch_dir("clump_builder_numbering");
  // Clump 1: one sphere of 10 mm at (50, 50, 50) mm; clump 2: two spheres.
  write_file(dir + "/clump.dat",
             lattice_clumps({{1, "1\n1 0.05 0.05 0.05 0.010\n"},
                             {2, " 2 \n 7, 0.10, 0.05, 0.05, 0.010\n 8 0.105 0.05 0.05 0.008\n"}}));
  captured_model cm;
  fresh_start_model(cm.m);
  ASSERT_EQ(run_fresh_start(cm, dir), 0) << cm.console_text();
  const model& m = cm.m;

  EXPECT_EQ(m.clumps.NCL, 747);
  EXPECT_EQ(m.clumps.max_clump_size, 81);
  EXPECT_EQ(m.spheres.np, 748);
  EXPECT_EQ(m.spheres.sphere_capacity, 748);
  EXPECT_EQ(m.spheres.sphere_x.size(), 52000);  // the storage of the fresh start
  EXPECT_EQ(m.params.sphere_offset_a, 0);
  EXPECT_EQ(m.params.sphere_offset_b, 0);
  EXPECT_EQ(m.clumps.clump_nmember(2), 2);
  EXPECT_EQ(m.clumps.clump_member(2, 1), 2);
  EXPECT_EQ(m.clumps.clump_member(2, 2), 3);
  EXPECT_EQ(m.clumps.clump_member(3, 1), 4);
  EXPECT_EQ(m.spheres.sphere_clump(3), 2);
  EXPECT_EQ(m.spheres.sphere_clump(748), 747);
  EXPECT_EQ(m.spheres.sphere_x(3), 0.105);
  EXPECT_EQ(m.spheres.sphere_d(3), 0.008);
  EXPECT_EQ(m.clumps.template_d.size(), 60000);

  // Every clump at rest with the identity orientation.
  for (std::int32_t icl : {1, 2, 747}) {
    EXPECT_EQ(m.clumps.clump_q0(icl), 1.0);
    EXPECT_EQ(m.clumps.clump_q1(icl), 0.0);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.clumps.clump_rot(icl, i, j), i == j ? 1.0 : 0.0);
    EXPECT_EQ(m.clumps.clump_vz(icl), 0.0);
    EXPECT_EQ(m.clumps.clump_wb_1(icl), 0.0);
  }

  // Console: one record per clump before its computation.
  const std::vector<std::string> lines = split_lines(cm.console_text());
  ASSERT_GE(lines.size(), 747u);
  EXPECT_EQ(lines[0], "      K =           0     ICL =           0           1         748");
  EXPECT_EQ(lines[1], "      K =           1     ICL =           1           2         748");
  EXPECT_EQ(lines[2], "      K =           3     ICL =           2           1         748");

  // Masscenter.dat, clump 1: member records, then the clump's four records.
  const std::vector<std::string> rep = split_lines(read_file(dir + "/Masscenter.dat"));
  ASSERT_GE(rep.size(), 7u);
  EXPECT_EQ(rep[0], " icl=            1");
  EXPECT_EQ(rep[1], "Particle:    1D(mm) =  10.000000");
  EXPECT_EQ(rep[2], "x,y,z= 50.000000 50.000000 50.000000");
  EXPECT_EQ(rep[3], " --- Numerical:");
  // Analytical: (4/3) pi rho r^3 in grams with the single-precision 4/3 and pi.
  const double analytical = 1.3333333730697632 * pi_f * 1000.0 * (0.005 * 0.005 * 0.005) * 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10.6f", analytical);
  const mass_props ref = reference_integration({{0.05, 0.05, 0.05, 0.010}}, 1000.0);
  char num[64];
  std::snprintf(num, sizeof num, "%10.6f", ref.mass * 1000);
  EXPECT_EQ(std::string(buf), "  0.523599");
  EXPECT_EQ(rep[4], std::string("Analytical Mass=") + buf + "   Numerical Mass=" + num);
  EXPECT_EQ(rep[5], "x,y,z= 50.000000 50.000000 50.000000");
  char mom[64];
  std::snprintf(mom, sizeof mom, "%10.6f", ref.i1 * 1e9);
  ASSERT_EQ(rep[6].substr(0, 12), "Ixx,Iyy,Yzz=");
  EXPECT_EQ(rep[6].substr(12, 10), mom);
  EXPECT_EQ(rep[6].size(), 42u);
  // Clump 2 starts with its first member, sphere 2.
  EXPECT_EQ(rep[7], " icl=            2");
  EXPECT_EQ(rep[8], "Particle:    2D(mm) =  10.000000");
  EXPECT_EQ(rep.size(), 747u * 7 + 3);  // one clump has two members
}

TEST(FreshStart, NumberingOffsetLeavesTheFirstSpheresOutsideEveryClump) {
  const std::string dir = scratch_dir("clump_builder_offset");
  write_file(dir + "/clump.dat", lattice_clumps());
  captured_model cm;
  fresh_start_model(cm.m);
  cm.m.params.record26_a = 2.7;  // truncated toward zero
  cm.m.params.record26_b = 1.2;
  ASSERT_EQ(run_fresh_start(cm, dir), 0);
  const model& m = cm.m;
  EXPECT_EQ(m.params.sphere_offset_a, 2);
  EXPECT_EQ(m.params.sphere_offset_b, 1);
  EXPECT_EQ(m.spheres.np, 750);
  EXPECT_EQ(m.clumps.clump_member(1, 1), 4);
  for (std::int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(m.spheres.sphere_clump(k), 0);
    EXPECT_EQ(m.spheres.sphere_d(k), 0.0);
  }
  EXPECT_EQ(m.spheres.sphere_clump(4), 1);
  EXPECT_EQ(split_lines(cm.console_text())[0], "      K =           3     ICL =           0           1         750");
}

TEST(FreshStart, CellGridCoversThePresetBoxAndEverySphere) {
  // Inside the preset box the grid stays as preset: 13 x 53 x 25 cells of
  // 0.1 / 2 m with the top forced to 1.1 m.
  {
    const std::string dir = scratch_dir("clump_builder_grid_preset");
    write_file(dir + "/clump.dat", lattice_clumps());
    captured_model cm;
    fresh_start_model(cm.m);
    ASSERT_EQ(run_fresh_start(cm, dir), 0);
    const cell_grid& g = cm.m.grid;
    EXPECT_EQ(g.cell_size, 0.05);
    EXPECT_EQ(g.grid_x0, static_cast<double>(-0.1f));
    EXPECT_EQ(g.grid_x1, 0.5);
    EXPECT_EQ(g.grid_y1, 2.5);
    EXPECT_EQ(g.grid_z1, static_cast<double>(1.1f));
    EXPECT_EQ(g.grid_nx, 13);
    EXPECT_EQ(g.grid_ny, 53);
    EXPECT_EQ(g.grid_nz, 25);
    EXPECT_EQ(g.cell_members.size4(), 30);
  }
  // Spheres beyond the preset box widen it on their sides; the top is 1.1 m
  // whatever the bed.
  {
    const std::string dir = scratch_dir("clump_builder_grid_widened");
    write_file(dir + "/clump.dat",
               lattice_clumps({{1, "1\n1 -0.30 0.5 0.5 0.02\n"}, {2, "1\n2 0.3 2.70 1.50 0.04\n"}}));
    captured_model cm;
    fresh_start_model(cm.m);
    ASSERT_EQ(run_fresh_start(cm, dir), 0);
    const cell_grid& g = cm.m.grid;
    EXPECT_EQ(g.grid_x0, -0.30 - 0.02 / 2);
    EXPECT_EQ(g.grid_y0, static_cast<double>(-0.1f));
    EXPECT_EQ(g.grid_z0, static_cast<double>(-0.1f));
    EXPECT_EQ(g.grid_x1, 0.5);
    EXPECT_EQ(g.grid_y1, 2.70 + 0.04 / 2);
    EXPECT_EQ(g.grid_z1, static_cast<double>(1.1f));
    EXPECT_EQ(g.grid_nx, static_cast<std::int32_t>((0.5 - (-0.30 - 0.01)) / 0.05) + 1);
    EXPECT_EQ(g.grid_ny, static_cast<std::int32_t>((2.72 - static_cast<double>(-0.1f)) / 0.05) + 1);
    EXPECT_EQ(g.grid_nz, 25);
  }
}

TEST(FreshStart, RefusesTemplatesOutsideTheStorage) {
  std::string big_block = "82\n";
  for (int j = 1; j <= 82; ++j) big_block += std::to_string(j) + " 0.1 0.1 0.1 0.01\n";
  const struct {
    const char* name;
    std::vector<std::pair<int, std::string>> blocks;
    double offset;
    int status;
    std::vector<std::string> words;
  } cases[] = {
      {"no members", {{5, "0\n"}}, 0.0, 2, {"clump.dat", "block 5", "member count 0"}},
      {"more than 81", {{9, big_block}}, 0.0, 2, {"clump.dat", "block 9", "member count 82", "81"}},
      {"zero diameter", {{3, "2\n1 0.1 0.1 0.1 0.01\n2 0.1 0.1 0.1 0.0\n"}}, 0.0, 2,
       {"clump.dat", "block 3", "member 2", "sphere record 4", "diameter 0"}},
      {"negative diameter", {{1, "1\n1 0.1 0.1 0.1 -0.02\n"}}, 0.0, 2, {"block 1", "diameter -0.02"}},
      {"beyond 52000", {}, 51300.0, 2, {"clump.dat", "block 701", "52001", "52000"}},
      {"negative offset", {}, -5.0, 2, {"Vorlandeck.inp", "record 26", "-5"}},
      {"short file", {{747, ""}}, 0.0, 24, {"clump.dat"}},
      // The preset grid box of 0.6 x 2.6 x 1.2 m: no member larger than 2.6 m,
      // none centred more than 2.6 m outside it.
      {"diameter of a kilometre", {{2, "1\n1 0.1 0.1 0.1 1e3\n"}}, 0.0, 2, {"clump.dat, block 2", "diameter = 1000"}},
      {"x far outside", {{4, "1\n1 1e300 0.1 0.1 0.01\n"}}, 0.0, 2, {"clump.dat, block 4", "x = 1e+300"}},
      {"below the reach", {{6, "1\n1 0.1 0.1 -2.8 0.01\n"}}, 0.0, 2, {"clump.dat, block 6", "z = -2.8"}},
      {"just inside the reach", {{6, "1\n1 0.1 0.1 -2.6 0.01\n"}}, 0.0, 0, {}},
      // Cells of a millionth of a micrometre over a centimetre: no storage holds them.
      {"cells beyond the storage", {{2, "2\n1 0.1 0.1 0.1 0.01\n2 0.1 0.1 0.1 1e-12\n"}}, 0.0, 41, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = scratch_dir(std::string("clump_builder_refused_") + std::to_string(&c - cases));
    write_file(dir + "/clump.dat", lattice_clumps(c.blocks));
    captured_model cm;
    fresh_start_model(cm.m);
    cm.m.params.record26_a = c.offset;
    std::string message;
    EXPECT_EQ(run_fresh_start(cm, dir, &message), c.status);
    for (const std::string& w : c.words) EXPECT_NE(message.find(w), std::string::npos) << message;
  }
}

// The committed small case: its bed loads and a sample of its clumps match
// the plain integration bit for bit.
TEST(FreshStart, SmallSampleBedMatchesThePlainIntegration) {
  const std::string dir = scratch_dir("clump_builder_small_sample");
  write_file(dir + "/clump.dat", read_file(std::string(TRACK_SOURCE_DIR) + "/examples/small/clump.dat"));
  captured_model cm;
  fresh_start_model(cm.m);
  cm.m.params.rho = 2600.0;
  ASSERT_EQ(run_fresh_start(cm, dir), 0);
  const model& m = cm.m;
  EXPECT_GT(m.spheres.np, 747);
  for (std::int32_t icl = 1; icl <= 747; icl += 93) {
    SCOPED_TRACE("clump " + std::to_string(icl));
    std::vector<ball> mem;
    for (std::int32_t j = 1; j <= m.clumps.clump_nmember(icl); ++j) {
      const std::int32_t k = m.clumps.clump_member(icl, j);
      mem.push_back({m.spheres.sphere_x(k), m.spheres.sphere_y(k), m.spheres.sphere_z(k), m.spheres.sphere_d(k)});
    }
    const clump_state& c = m.clumps;
    expect_identical({c.clump_mass(icl), c.clump_x(icl), c.clump_y(icl), c.clump_z(icl), c.clump_inertia_1(icl),
                      c.clump_inertia_2(icl), c.clump_inertia_3(icl)},
                     reference_integration(mem, 2600.0));
  }
}

}  // namespace
