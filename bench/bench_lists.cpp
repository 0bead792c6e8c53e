// Neighbour-list rebuilds on a dense bed of 52000 spheres in clumps of two to
// five overlapping spheres (diameters 8 to 12 mm, clump centres 14 mm apart
// with a random offset), as in the full track box.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

namespace {

// Fills m with np spheres and sizes the sphere, sphere-pair and wall-pair arrays for exactly that
// number. Walls, cell grid and frame are left to box_and_frame. The fixed seed and the fixed order
// of draws give the same bed on every call with the same np, so the timings compare equal input.
void dense_bed(model& m, std::int32_t np) {
  sphere_state& s = m.spheres;
  s.np = s.sphere_capacity = np;
  for (auto* a : {&s.sphere_x, &s.sphere_y, &s.sphere_z, &s.sphere_d}) a->create(np, 0.0);
  s.sphere_clump.create(np, 0);
  const std::int32_t mxnb = 60, maxnb_Wp = 8;
  m.params.mxnb = mxnb;
  m.params.maxnb_Wp = maxnb_Wp;
  sphere_pair_list& p = m.pairs;
  // The pair arrays get mxnb slots per sphere, here 60 x 52000 = 3,120,000 entries. The same
  // constant goes into m.params.mxnb; change both together, so that the limit in the parameters
  // and the storage agree.
  const auto n = platform::product64(mxnb, np);
  for (auto* a : {&p.pair_i, &p.pair_j}) a->create(n, 0);
  p.nnb.create(np, 0);
  for (auto* a : {&p.pair_fn, &p.pair_ft, &p.pair_us_x, &p.pair_us_y, &p.pair_us_z}) a->create(n, 0.0);
  wall_pair_list& w = m.wpairs;
  const auto nw = platform::product32(maxnb_Wp, np);
  for (auto* a : {&w.wpair_sphere, &w.wpair_wall}) a->create(nw, 0);
  w.nwnb.create(np, 0);
  for (auto* a : {&w.wpair_fn, &w.wpair_ft, &w.wpair_us_x, &w.wpair_us_y, &w.wpair_us_z}) a->create(nw, 0.0);

  // Clump centres on a 20 x 65 x 12 lattice of 14 mm.
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double a = 0.014;
  std::int32_t i = 1, clump = 0;
  // The layers have no upper bound: the bed grows in z until np spheres are placed. A layer holds
  // 20 x 65 = 1300 clumps of 3.5 spheres on average, about 4550 spheres, so 52000 spheres end in
  // the twelfth layer, near z = 0.168.
  for (int iz = 0; i <= np; ++iz)
    for (int iy = 0; iy < 65 && i <= np; ++iy)
      for (int ix = 0; ix < 20 && i <= np; ++ix) {
        ++clump;
        const double cx = (ix + 0.5) * a + 0.002 * (u(gen) - 0.5);
        const double cy = (iy + 0.5) * a + 0.002 * (u(gen) - 0.5);
        const double cz = (iz + 0.5) * a + 0.002 * (u(gen) - 0.5);
        // The cast gives 0 to 3, hence 2 to 5 members. The test on i in the member loop can cut
        // the last clump short, even to a single sphere.
        const int members = 2 + static_cast<int>(4 * u(gen));
        for (int k = 0; k < members && i <= np; ++k, ++i) {
          // A sphere lies up to 3 mm per axis from its clump centre, which itself lies up to 1 mm
          // from its lattice point. Along x the sphere centres therefore stay between 7 - 4 = 3 mm
          // and 273 + 4 = 277 mm, inside the 0.28 m box.
          s.sphere_x(i) = cx + 0.006 * (u(gen) - 0.5);
          s.sphere_y(i) = cy + 0.006 * (u(gen) - 0.5);
          s.sphere_z(i) = cz + 0.006 * (u(gen) - 0.5);
          s.sphere_d(i) = 0.008 + 0.004 * u(gen);
          s.sphere_clump(i) = clump;
        }
      }
}

// The track box around the bed (13 walls, walls 1 to 11 listed), the cell
// grid of 12 mm cells, and a frame of two rails along y with five sleepers
// across them, 35 mm elements, in the middle of the bed.
void box_and_frame(model& m) {
  wall_set& w = m.walls;
  w.Nwall = 13;
  w.NP3 = 6;
  for (auto* a : {&w.xpoint, &w.ypoint, &w.zpoint}) a->create(6, 0.0);
  // Entry k - 1 of the three tables is wall point k. The far corner follows the lattice of
  // dense_bed, 20 x 14 mm = 0.28 and 65 x 14 mm = 0.91, so a change of the lattice has to be
  // carried over here.
  const double X[] = {0.0, 0.28, 0.2, 0.28, 0.1, 0.28};
  const double Y[] = {0.0, 0.91, 0.0, 0.91, 0.0, 0.91};
  const double Z[] = {0.0, 0.25, 0.2, 0.5, 0.1, 0.25};
  for (int k = 1; k <= 6; ++k) w.xpoint(k) = X[k - 1], w.ypoint(k) = Y[k - 1], w.zpoint(k) = Z[k - 1];
  w.box_dx = 0.05;
  w.box_lx = 0.28;

  cell_grid& g = m.grid;
  g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.02;
  g.cell_size = 0.012;
  // From -0.02 the cells reach x = -0.02 + 27 x 0.012 = 0.304, y = 0.94 and z = 0.22. Only the bed
  // height depends on np: fifteen layers, roughly 68000 spheres, come up to z = 0.21, so a larger
  // bed needs a larger grid_nz.
  g.grid_nx = 27, g.grid_ny = 80, g.grid_nz = 20;
  g.cell_members.create(g.grid_nx, g.grid_ny, g.grid_nz, 30, 0);
  g.cell_count.create(g.grid_nx, g.grid_ny, g.grid_nz, 0);
  // These are sized by the sphere count, so dense_bed must have run before this function.
  for (auto* a : {&g.sphere_cell_ix, &g.sphere_cell_iy, &g.sphere_cell_iz}) a->create(m.spheres.np, 0);
  m.params.d2 = 0.01;

  frame_model& f = m.frame;
  const double z = 0.08;
  std::vector<std::array<double, 3>> nodes;
  std::vector<std::pair<int, int>> elems;
  for (const double x : {0.07, 0.21}) {
    // Node numbers start at 1, so the first node of a rail is one past those already stored: 1 for
    // the first rail and 28 for the second, after 27 nodes.
    const int first = static_cast<int>(nodes.size()) + 1;
    for (int k = 0; k <= 26; ++k) nodes.push_back({x, 0.0 + 0.035 * k, z});
    for (int k = 0; k < 26; ++k) elems.push_back({first + k, first + k + 1});
  }
  // The sleepers have nodes of their own, 20 mm below the rails, and no element joins the two.
  // With 2 x 27 + 5 x 9 nodes and 2 x 26 + 5 x 8 elements the frame has 99 nodes and 92 elements.
  for (int q = 0; q < 5; ++q) {
    const int first = static_cast<int>(nodes.size()) + 1;
    for (int k = 0; k <= 8; ++k) nodes.push_back({0.0 + 0.035 * k, 0.1 + 0.17 * q, z - 0.02});
    for (int k = 0; k < 8; ++k) elems.push_back({first + k, first + k + 1});
  }
  const std::int32_t nn = static_cast<std::int32_t>(nodes.size()), ne = static_cast<std::int32_t>(elems.size());
  for (auto* a : {&f.node_x, &f.node_y, &f.node_z}) a->create(nn, 0.0);
  for (std::int32_t n = 1; n <= nn; ++n) {
    f.node_x(n) = nodes[static_cast<std::size_t>(n - 1)][0];
    f.node_y(n) = nodes[static_cast<std::size_t>(n - 1)][1];
    f.node_z(n) = nodes[static_cast<std::size_t>(n - 1)][2];
  }
  f.elem_conn.create(ne, 3, 0);
  for (std::int32_t e = 1; e <= ne; ++e) {
    f.elem_conn(e, 1) = elems[static_cast<std::size_t>(e - 1)].first;
    f.elem_conn(e, 2) = elems[static_cast<std::size_t>(e - 1)].second;
  }
  beam_contact& b = m.beams;
  b.n_beam_elem = ne;
  b.beam_radius = 0.003;
  for (auto* a : {&b.beam_rot_a, &b.beam_rot_b, &b.beam_rot_c, &b.beam_rot_d}) a->create(3, 3, 0.0);
  for (auto* v : {&b.beam_vec_a, &b.probe_local, &b.beam_p1_local, &b.beam_p2_local, &b.beam_vec_e,
                  &b.beam_contact_point, &b.beam_vec_f, &b.beam_vec_g})
    v->create(3, 0.0);
  const std::int32_t maxnb_w = 200;
  m.params.maxnb_w = maxnb_w;
  beam_pair_list& l = m.bpairs;
  // 200 slots for each of the 92 elements make 18400 entries; the limit stored in m.params.maxnb_w
  // is the same constant.
  const std::int32_t nb = platform::product32(maxnb_w, ne);
  for (auto* a : {&l.bpair_elem, &l.bpair_sphere}) a->create(nb, 0);
  l.nbnb.create(ne, 0);
  for (auto* a : {&l.bpair_fn, &l.bpair_ft, &l.bpair_vn, &l.bpair_vt, &l.bpair_us_x, &l.bpair_us_y, &l.bpair_us_z,
                  &l.bpair_roll_x, &l.bpair_roll_y, &l.bpair_roll_z})
    a->create(nb, 0.0);
}

void BM_sphere_sphere_list(benchmark::State& state) {
  testing_support::captured_model c;
  dense_bed(c.m, static_cast<std::int32_t>(state.range(0)));
  // An untimed first build, so that each timed call starts from the lists of an earlier one, as a
  // rebuild in a running program does.
  sphere_sphere_list(c.m);
  for (auto _ : state) {
    sphere_sphere_list(c.m);
    benchmark::DoNotOptimize(c.m.pairs.n_pair);
  }
  state.counters["pairs"] = c.m.pairs.n_pair;
}
BENCHMARK(BM_sphere_sphere_list)->Arg(52000)->Unit(benchmark::kMillisecond);

// The plain scan over every pair, for comparison on a smaller bed.
void BM_sphere_sphere_list_all_pairs(benchmark::State& state) {
  testing_support::captured_model c;
  dense_bed(c.m, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    sphere_sphere_list_all_pairs(c.m);
    benchmark::DoNotOptimize(c.m.pairs.n_pair);
  }
  state.counters["pairs"] = c.m.pairs.n_pair;
}
// The number of pairs grows with the square of the bed: 5200 spheres have about 13.5 million,
// 52000 would have about 1.35 billion. The small bed is only about two layers high, so its pairs
// per sphere are not those of the full bed.
BENCHMARK(BM_sphere_sphere_list_all_pairs)->Arg(5200)->Unit(benchmark::kMillisecond);

// A whole rebuild step: binning, sphere-sphere, sphere-wall and sphere-beam
// lists.
void BM_rebuild_step(benchmark::State& state) {
  testing_support::captured_model c;
  model& m = c.m;
  dense_bed(m, static_cast<std::int32_t>(state.range(0)));
  // Has to follow dense_bed, whose sphere count it reads.
  box_and_frame(m);
  auto rebuild = [&] {
    bin_spheres_in_cells(m);
    sphere_sphere_list(m);
    sphere_wall_list(m);
    sphere_beam_list(m);
  };
  // The first build stays outside the timing, so the loop measures repeated rebuilds of an
  // unchanged bed.
  rebuild();
  for (auto _ : state) {
    rebuild();
    benchmark::DoNotOptimize(m.bpairs.n_bpair);
  }
  state.counters["pairs"] = m.pairs.n_pair;
  state.counters["wall_pairs"] = m.wpairs.n_wpair;
  state.counters["beam_pairs"] = m.bpairs.n_bpair;
}
BENCHMARK(BM_rebuild_step)->Arg(52000)->Unit(benchmark::kMillisecond);

}  // namespace
