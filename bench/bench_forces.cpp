// Contact forces of a dense bed: 52000 spheres on a slightly compressed,
// jittered face-centred cubic packing (twelve neighbours each, most of them
// touching), about 300000 listed pairs, the spheres dealt at random to 747
// clumps as in the track-box bed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "particle/particle.hpp"

namespace {

constexpr std::int32_t bed_spheres = 52000;
constexpr double D0 = 0.02;
constexpr std::int32_t bed_clumps = 747;

void build_dense_bed(model& m, std::int32_t Cmode) {
  run_parameters& p = m.params;
  p.pi = 3.1415927f;
  p.Cmode = Cmode;
  p.rho = 2600.0;
  p.rho2 = 2600.0;
  p.young_modulus = 5e7;
  p.young_modulus_2 = 5e7;
  p.poisson_ratio = 0.25;
  p.rns = 0.5;
  p.rzs = 0.5;
  p.eps = 0.5;
  p.amu = 0.5;
  p.hertz_damping = 0.1;
  p.dtdem = 1e-6;
  p.mxnb = 12;
  p.maxnb_Wp = 3;

  // Face-centred cubic cells of edge a: nearest centres a / sqrt 2 apart.
  const double spacing = 0.99 * D0, a = spacing * std::sqrt(2.0);
  const int n_side = static_cast<int>(std::ceil(std::cbrt(bed_spheres / 4.0)));
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> jitter(-0.01 * D0, 0.01 * D0);
  std::uniform_real_distribution<double> size(0.97, 1.03);
  std::uniform_real_distribution<double> speed(-0.01, 0.01);
  const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};

  m.spheres.np = bed_spheres;
  m.spheres.sphere_capacity = bed_spheres;
  alloc_sphere_arrays(m);
  m.clumps.NCL = bed_clumps;
  m.clumps.max_clump_size = 1;
  alloc_clump_arrays(m);
  std::uniform_int_distribution<std::int32_t> deal(1, bed_clumps);
  sphere_state& s = m.spheres;
  std::int32_t i = 0;
  for (int ix = 0; ix < n_side && i < bed_spheres; ++ix)
    for (int iy = 0; iy < n_side && i < bed_spheres; ++iy)
      for (int iz = 0; iz < n_side && i < bed_spheres; ++iz)
        for (int b = 0; b < 4 && i < bed_spheres; ++b) {
          ++i;
          s.sphere_x(i) = (ix + basis[b][0]) * a + jitter(rng);
          s.sphere_y(i) = (iy + basis[b][1]) * a + jitter(rng);
          s.sphere_z(i) = (iz + basis[b][2]) * a + jitter(rng);
          s.sphere_d(i) = D0 * size(rng);
          s.sphere_vx(i) = speed(rng);
          s.sphere_vy(i) = speed(rng);
          s.sphere_vz(i) = speed(rng);
          s.sphere_wx(i) = 10 * speed(rng);
          const std::int32_t k = deal(rng);
          s.sphere_clump(i) = k;
          m.clumps.clump_x(k) = s.sphere_x(i);
          m.clumps.clump_y(k) = s.sphere_y(i);
          m.clumps.clump_z(k) = s.sphere_z(i);
        }

  // Pair list as the rebuild leaves it: owners ascending, partners
  // ascending, listed when closer than 1.2 times the sum of the radii. The
  // spheres are numbered along x, so partners lie within a window.
  sphere_pair_list& l = m.pairs;
  l.n_pair = 0;
  const std::int32_t window = 8 * n_side * n_side;
  for (std::int32_t p1 = 1; p1 <= bed_spheres; ++p1) {
    for (std::int32_t p2 = p1 + 1; p2 <= std::min(bed_spheres, p1 + window); ++p2) {
      const double dx = s.sphere_x(p1) - s.sphere_x(p2), dy = s.sphere_y(p1) - s.sphere_y(p2),
                   dz = s.sphere_z(p1) - s.sphere_z(p2);
      if (s.sphere_clump(p1) != s.sphere_clump(p2) &&
          (s.sphere_d(p1) + s.sphere_d(p2)) * 0.6f > std::sqrt(dx * dx + dy * dy + dz * dz)) {
        ++l.n_pair;
        l.pair_i(l.n_pair) = p1;
        l.pair_j(l.n_pair) = p2;
        ++l.nnb(p1);
      }
    }
  }
}

void BM_sphere_sphere_forces(benchmark::State& state) {
  model m;
  build_dense_bed(m, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    sphere_sphere_forces(m);
    benchmark::DoNotOptimize(m.clumps.clump_fx.data());
  }
  std::int64_t touching = 0;
  for (std::int32_t a = 1; a <= m.pairs.n_pair; ++a) touching += m.pairs.pair_fn(a) > 0.0;
  state.counters["pairs"] = m.pairs.n_pair;
  state.counters["touching"] = static_cast<double>(touching);
  state.counters["ns_per_pair"] = benchmark::Counter(
      static_cast<double>(m.pairs.n_pair), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_sphere_sphere_forces)->ArgName("Cmode")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
