// The sample bed settling under gravity in the coupled run: no sphere leaves
// the box, the kinetic energy of the clumps decays once the bed has landed,
// and at every list rebuild the grid search finds exactly the pairs (in the
// same order, with the same history) that the scan over all pairs finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "programs/trackbox/trackbox.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

double clump_kinetic_energy(const model& m) {
  const clump_state& c = m.clumps;
  double e = 0.0;
  for (std::int32_t k = 1; k <= c.NCL; ++k) {
    const double v2 = c.clump_vx(k) * c.clump_vx(k) + c.clump_vy(k) * c.clump_vy(k) +
                      c.clump_vz(k) * c.clump_vz(k);
    const double rot = c.clump_inertia_1(k) * c.clump_wb_1(k) * c.clump_wb_1(k) +
                       c.clump_inertia_2(k) * c.clump_wb_2(k) * c.clump_wb_2(k) +
                       c.clump_inertia_3(k) * c.clump_wb_3(k) * c.clump_wb_3(k);
    e += 0.5 * c.clump_mass(k) * v2 + 0.5 * rot;
  }
  return e;
}

// The state of the list that a rebuild reads: the compact entries and the
// per-owner counts (the storage holds the capacity of 52000 spheres, far more).
struct list_state {
  std::int32_t n_pair = 0;
  std::vector<std::int32_t> i, j, nnb;
  std::vector<double> fn, ft, ux, uy, uz;
};

list_state save(const sphere_pair_list& l, std::int32_t np) {
  list_state s;
  s.n_pair = l.n_pair;
  for (std::int32_t k = 1; k <= l.n_pair; ++k) {
    s.i.push_back(l.pair_i(k));
    s.j.push_back(l.pair_j(k));
    s.fn.push_back(l.pair_fn(k));
    s.ft.push_back(l.pair_ft(k));
    s.ux.push_back(l.pair_us_x(k));
    s.uy.push_back(l.pair_us_y(k));
    s.uz.push_back(l.pair_us_z(k));
  }
  for (std::int32_t o = 1; o <= np; ++o) s.nnb.push_back(l.nnb(o));
  return s;
}

void restore(sphere_pair_list& l, const list_state& s) {
  l.n_pair = s.n_pair;
  for (std::int32_t k = 1; k <= s.n_pair; ++k) {
    const std::size_t q = static_cast<std::size_t>(k - 1);
    l.pair_i(k) = s.i[q];
    l.pair_j(k) = s.j[q];
    l.pair_fn(k) = s.fn[q];
    l.pair_ft(k) = s.ft[q];
    l.pair_us_x(k) = s.ux[q];
    l.pair_us_y(k) = s.uy[q];
    l.pair_us_z(k) = s.uz[q];
  }
  for (std::size_t o = 0; o < s.nnb.size(); ++o) l.nnb(static_cast<std::int32_t>(o + 1)) = s.nnb[o];
}

void expect_same_lists(const list_state& a, const list_state& b, std::int32_t step) {
  ASSERT_EQ(a.n_pair, b.n_pair) << "step " << step;
  EXPECT_EQ(a.i, b.i) << "step " << step;
  EXPECT_EQ(a.j, b.j) << "step " << step;
  EXPECT_EQ(a.fn, b.fn) << "step " << step;
  EXPECT_EQ(a.ft, b.ft) << "step " << step;
  EXPECT_EQ(a.ux, b.ux) << "step " << step;
  EXPECT_EQ(a.nnb, b.nnb) << "step " << step;
}

// Runs the preparatory stages of the case in dir up to the given step,
// checking the lists at every rebuild and the box at every step.
void settle(const std::string& dir, std::int32_t steps, bool energy_decays) {
  captured_model cm;
  model& m = cm.m;
  in_directory here(dir);
  const phase_lengths ph = trackbox_setup(m);
  ASSERT_GT(m.steps.nstep, steps);

  const wall_set& w = m.walls;
  const double x_lo = w.xpoint(1), x_hi = w.xpoint(6);
  const double y_lo = w.ypoint(1), y_hi = w.ypoint(2);
  const double z_lo = w.zpoint(1);

  double peak = 0.0;
  double last = 0.0;
  for (m.steps.ITIMEfem = 1; m.steps.ITIMEfem <= steps; ++m.steps.ITIMEfem) {
    const std::int32_t it = m.steps.ITIMEfem;
    if ((it - m.steps.istep - 1) % m.params.isearch == 0) {
      // Build the list both ways from the same state, then go on from the
      // state before, so the run itself is undisturbed.
      const std::int32_t np = m.spheres.np;
      const list_state before = save(m.pairs, np);
      sphere_sphere_list(m);
      const list_state fast = save(m.pairs, np);
      restore(m.pairs, before);
      sphere_sphere_list_all_pairs(m);
      expect_same_lists(fast, save(m.pairs, np), it);
      restore(m.pairs, before);
    }
    trackbox_step(m, ph);
    for (std::int32_t i = 1; i <= m.spheres.np; ++i) {
      const double x = m.spheres.sphere_x(i), y = m.spheres.sphere_y(i), z = m.spheres.sphere_z(i);
      ASSERT_TRUE(x > x_lo && x < x_hi && y > y_lo && y < y_hi && z > z_lo)
          << "sphere " << i << " left the box at step " << it << ": " << x << " " << y << " " << z;
    }
    last = clump_kinetic_energy(m);
    peak = std::max(peak, last);
  }
  EXPECT_GT(peak, 0.0);
  if (energy_decays) {
    EXPECT_LT(last, 0.1 * peak) << "peak " << peak << " J, last " << last << " J";
  }
}

std::string case_dir(const std::string& name, const std::string& source) {
  const std::string dir = scratch_dir(name);
  for (const char* f : {"Vorlandeck.inp", "clump.dat", "TRAVLOK.INP", "SleeperForce.txt"})
    write_file(dir + "/" + f, read_file(source + "/" + f));
  return dir;
}

}  // namespace

TEST(SampleBed, SmallBedSettlesInTheBoxWithIdenticalListsFromBothSearches) {
  settle(case_dir("sample_bed_small", std::string(TRACK_SOURCE_DIR) + "/examples/small"), 4300, true);
}

// The full sample takes minutes (the scan over all pairs of 51863 spheres at
// each of its first 20 rebuilds, while the bed is still falling); run it by hand with --gtest_also_run_disabled_tests after
// writing the full case with make_sample into <build>/test-scratch/full-sample.
TEST(SampleBed, DISABLED_FullBedSettlesInTheBoxWithIdenticalListsFromBothSearches) {
  settle(case_dir("sample_bed_full", std::string(TRACK_BINARY_DIR) + "/test-scratch/full-sample"), 160, false);
}
