// Sphere-wall list and forces of the split box against those of the track
// box, on one dense bed of 52000 spheres: a jittered cubic packing of 10 mm
// spacing filling the box 0.4 x 0.26 x 0.5 m, spheres of 10.0 to 10.4 mm
// dealt at random to 747 clumps, every outer sphere pressing on its walls.
// Both boxes come from the same deck (origin 0, box_dx 0.4, box_ly 0.26,
// box_lz 0.25, 13 walls); the upper part of the split box is shifted by 2 mm.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "particle/particle.hpp"

namespace {

constexpr int nx = 40, ny = 26, nz = 50;  // 52000 spheres
constexpr double spacing = 0.01;

// Sets up the walls first and then the spheres. The allocation calls take only the model, so the
// counts and capacities they depend on are stored in it before each call. The random draws do not
// depend on box or Cmode, so both boxes and both contact modes see the same spheres.
void dense_wall_bed(model& m, box_kind box, std::int32_t Cmode) {
  m.box = box;
  run_parameters& p = m.params;
  p.pi = 3.1415927f;
  p.Cmode = Cmode;
  p.rho = 2600.0;
  p.young_modulus = p.young_modulus_2 = 5e7;
  p.poisson_ratio = 0.25;
  p.rns = 0.5;
  p.rzs = 0.5;
  p.hertz_damping = 0.1;
  p.dtdem = 1e-6;
  p.mxnb = 1;  // the sphere-sphere list is not used here
  p.maxnb_Wp = 8;

  wall_set& w = m.walls;
  w.Nwall = 13;
  alloc_wall_arrays(m);
  for (std::int32_t k = 1; k <= w.Nwall; ++k) {
    w.wall_mu(k) = 0.5;
    w.wall_eps(k) = 0.5;
  }
  // The split box uses all eight points of the table below, the track box only the first six.
  w.NP3 = box == box_kind::split ? 8 : 6;
  alloc_wall_points(m);
  w.box_lx = 0.4;
  w.box_dx = 0.4;
  const double top = 0.5, lz = 0.25, dx = 0.4, ly = 0.26;
  // Points 7 and 8 carry the 2 mm shift in x of the upper part. Their height is a float constant
  // widened to double, so it differs slightly from a double 0.26.
  const double pts[8][3] = {{0, 0, 0},  {dx, ly, top}, {0, 0, top},    {dx, ly, top},
                            {0, 0, lz}, {dx, 0, 0},    {0.002, 0, 0.26f}, {dx + 0.002, 0, 0.26f}};
  for (std::int32_t k = 1; k <= w.NP3; ++k) {
    w.xpoint(k) = pts[k - 1][0];
    w.ypoint(k) = pts[k - 1][1];
    w.zpoint(k) = pts[k - 1][2];
  }

  sphere_state& s = m.spheres;
  s.np = s.sphere_capacity = nx * ny * nz;
  if (box == box_kind::split)
    alloc_sphere_arrays_splitbox(m);
  else
    alloc_sphere_arrays(m);
  alloc_wall_pair_arrays(m);
  m.clumps.NCL = 747;
  m.clumps.max_clump_size = 1;
  alloc_clump_arrays(m);
  alloc_recorded_wall_arrays(m);

  std::mt19937_64 rng(4711);
  std::uniform_real_distribution<double> jitter(-0.0002, 0.0002);
  std::uniform_real_distribution<double> size(1.0, 1.04);
  std::uniform_real_distribution<double> speed(-0.01, 0.01);
  // The upper bound must equal NCL, because k indexes the clump arrays. On average a clump
  // receives 52000 / 747, about 70 spheres, scattered over the whole box.
  std::uniform_int_distribution<std::int32_t> deal(1, 747);
  std::int32_t i = 0;
  for (int iz = 0; iz < nz; ++iz)
    for (int iy = 0; iy < ny; ++iy)
      for (int ix = 0; ix < nx; ++ix) {
        ++i;
        s.sphere_x(i) = (ix + 0.5) * spacing + jitter(rng);
        s.sphere_y(i) = (iy + 0.5) * spacing + jitter(rng);
        s.sphere_z(i) = (iz + 0.5) * spacing + jitter(rng);
        // Next to the wall at x = 0 a centre lies 4.8 to 5.2 mm away and the radius is 5.0 to 5.2
        // mm, so the overlap is at most 0.4 mm.
        s.sphere_d(i) = spacing * size(rng);
        s.sphere_vx(i) = speed(rng);
        s.sphere_vy(i) = speed(rng);
        s.sphere_vz(i) = speed(rng);
        s.sphere_wy(i) = 10 * speed(rng);
        const std::int32_t k = deal(rng);
        s.sphere_clump(i) = k;
        // Each sphere overwrites the centre of its clump, so the centre ends at the position of
        // the member with the highest number, not at a centre of mass.
        m.clumps.clump_x(k) = s.sphere_x(i);
        m.clumps.clump_y(k) = s.sphere_y(i);
        m.clumps.clump_z(k) = s.sphere_z(i);
      }
}

// The choice follows m.box, which dense_wall_bed stores; wall_forces makes the same choice, so
// list and forces belong to the same box.
void wall_list(model& m) {
  if (m.box == box_kind::split)
    sphere_wall_list_splitbox(m);
  else
    sphere_wall_list(m);
}

void wall_forces(model& m) {
  if (m.box == box_kind::split)
    sphere_wall_forces_splitbox(m);
  else
    sphere_wall_forces(m);
}

void count_pairs(benchmark::State& state, const model& m) {
  state.counters["wall_pairs"] = m.wpairs.n_wpair;
  state.counters["contacts"] = m.walls.n_wall_contact;
  // The rate flag multiplies by the iterations and divides by the time, and the inversion turns
  // that into seconds per pair: 2 ms per iteration over 10000 pairs gives 2e-7, that is 200 ns.
  state.counters["ns_per_pair"] = benchmark::Counter(
      static_cast<double>(m.wpairs.n_wpair),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <box_kind box>
void BM_sphere_wall_list(benchmark::State& state) {
  model m;
  dense_wall_bed(m, box, 1);
  wall_list(m);
  for (auto _ : state) {
    wall_list(m);
    benchmark::DoNotOptimize(m.wpairs.n_wpair);
  }
  // One untimed force pass, so that the contact counter reported next belongs to this bed.
  wall_forces(m);
  count_pairs(state, m);
}
BENCHMARK_TEMPLATE(BM_sphere_wall_list, box_kind::track)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_sphere_wall_list, box_kind::split)->Unit(benchmark::kMillisecond);

template <box_kind box>
void BM_sphere_wall_forces(benchmark::State& state) {
  model m;
  dense_wall_bed(m, box, static_cast<std::int32_t>(state.range(0)));
  // The list is built once, outside the timing; the loop has no motion step, so every force pass
  // works on this same list.
  wall_list(m);
  for (auto _ : state) {
    wall_forces(m);
    benchmark::DoNotOptimize(m.clumps.clump_fx.data());
  }
  count_pairs(state, m);
}
BENCHMARK_TEMPLATE(BM_sphere_wall_forces, box_kind::track)->ArgName("Cmode")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_sphere_wall_forces, box_kind::split)->ArgName("Cmode")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
