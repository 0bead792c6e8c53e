// Particle step on the full sample bed (747 clumps, about 52000 spheres, the
// sample frame): a step that reuses the neighbour lists, a step that rebuilds
// them, and the list rebuild alone. Each reported step time is one dem_step;
// the bed is set up once, as the trackbox set-up does, from the deck set that
// make_sample writes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "frame/frame.hpp"
#include "particle/particle.hpp"
#include "particle/particle_step.hpp"
#include "programs/stages/load_table.hpp"
#include "support/test_support.hpp"

namespace {

// Peak resident memory of the process (kB), from /proc.
double peak_memory_kb() {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      f >> kb;
      return kb;
    }
    std::string rest;
    std::getline(f, rest);
  }
  return 0;
}

struct sample_bed {
  testing_support::captured_model cm;
  model& m = cm.m;
  std::string dir;
  std::int32_t NShear = 0, NGrowth = 0, NLoad = 0;

  sample_bed() : dir(testing_support::scratch_dir("bench_step")) {
    const std::string make_sample = std::string(TRACK_BINARY_DIR) + "/make_sample";
    if (!testing_support::file_exists(make_sample))
      throw std::runtime_error("build the make_sample tool first: " + make_sample);
    const std::string cmd = "'" + make_sample + "' '" + dir + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_sample failed");

    testing_support::in_directory here(dir);
    // The trackbox set-up up to the time loop, without its console output.
    platform::open_unit(m.io, 10, "TRAVLOK.INP", platform::file_status::old_file);
    read_frame_deck(m);
    frame_setup(m);
    cell_grid& g = m.grid;
    g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.1f;
    g.grid_x1 = 0.5;
    g.grid_y1 = 2.5;
    g.grid_z1 = 1.1f;
    read_particle_deck(m);
    open_particle_outputs(m);
    alloc_beam_pair_arrays(m);
    alloc_beam_element_arrays(m);
    fresh_start_setup(m);
    alloc_sphere_cell_and_load_arrays(m);
    NGrowth = 2 * m.steps.growth_half_steps;
    NShear = 3 * m.steps.stable_third_steps;
    NLoad = m.steps.cycle_steps;
    m.steps.istep = 0;
    m.params.amu_settle = m.params.amu;
    platform::open_unit(m.io, 72, "coordlocl.dat", platform::file_status::unknown);
    for (std::int32_t i = 1; i <= m.spheres.np; ++i) m.spheres.sphere_tag(i) = m.spheres.sphere_clump(i);
    m.beams.beam_radius = 0.003f;
    read_load_table(m);
    for (auto* a : {&m.walls.walla_fx, &m.walls.walla_fy, &m.walls.walla_fz, &m.walls.walla_x, &m.walls.walla_y,
                    &m.walls.walla_z, &m.walls.wallb_fx, &m.walls.wallb_fy, &m.walls.wallb_fz, &m.walls.wallb_x,
                    &m.walls.wallb_y, &m.walls.wallb_z})
      a->create(m.spheres.sphere_capacity, 0.0);
  }

  // Runs the next step; returns its duration in seconds.
  double step() {
    ++m.steps.ITIMEfem;
    const auto t0 = std::chrono::steady_clock::now();
    dem_step(m, NShear, NGrowth, NLoad);
    const auto t1 = std::chrono::steady_clock::now();
    // The console and the result files are not part of what is measured;
    // keep the captured console from growing.
    cm.console->str("");
    return std::chrono::duration<double>(t1 - t0).count();
  }
  bool next_rebuilds() const { return lists_due(m.steps.ITIMEfem + 1, m.steps.istep, m.params.isearch); }
};

// Steps before measuring (0.2 s of settling), so that the clumps have come
// into contact as in a working bed.
constexpr int warm_up_steps = 2000;

sample_bed& bed() {
  static std::unique_ptr<sample_bed> b;
  if (!b) {
    b = std::make_unique<sample_bed>();
    for (int k = 0; k < warm_up_steps; ++k) b->step();
  }
  return *b;
}

void report(benchmark::State& state, const sample_bed& b) {
  state.counters["spheres"] = b.m.spheres.np;
  state.counters["pairs"] = b.m.pairs.n_pair;
  state.counters["wall_pairs"] = b.m.wpairs.n_wpair;
  state.counters["peak_MB"] = peak_memory_kb() / 1024.0;
}

void BM_particle_step_without_rebuild(benchmark::State& state) {
  sample_bed& b = bed();
  for (auto _ : state) {
    while (b.next_rebuilds()) b.step();
    state.SetIterationTime(b.step());
  }
  report(state, b);
}

void BM_particle_step_with_rebuild(benchmark::State& state) {
  sample_bed& b = bed();
  for (auto _ : state) {
    while (!b.next_rebuilds()) b.step();
    state.SetIterationTime(b.step());
  }
  report(state, b);
}

// The list rebuild alone on the settled bed: binning, sphere-sphere,
// sphere-wall and sphere-beam lists, as a rebuild step does them (argument
// 0), or one of the four (1 to 4).
void BM_list_rebuild(benchmark::State& state) {
  sample_bed& b = bed();
  model& m = b.m;
  const auto part = state.range(0);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (part == 0 || part == 1) bin_spheres_in_cells(m);
    if (part == 0 || part == 2) sphere_sphere_list(m);
    if (part == 0 || part == 3) sphere_wall_list(m);
    if (part == 0 || part == 4) sphere_beam_list(m);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  report(state, b);
}

}  // namespace

BENCHMARK(BM_list_rebuild)
    ->ArgName("part")
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_particle_step_without_rebuild)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_particle_step_with_rebuild)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
