// The clump builder on the full sample bed (747 ballast clumps, about 52000
// spheres, from the deck set that make_sample writes): the whole fresh start
// (reading clump.dat, the cell integration of every clump, Masscenter.dat,
// the cell grid), and the cell integration alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

namespace {

const std::string& full_sample_dir() {
  static const std::string dir = [] {
    const std::string d = testing_support::scratch_dir("bench_clumps");
    const std::string make_sample = std::string(TRACK_BINARY_DIR) + "/make_sample";
    if (!testing_support::file_exists(make_sample))
      throw std::runtime_error("build the make_sample tool first: " + make_sample);
    const std::string cmd = "'" + make_sample + "' '" + d + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_sample failed");
    return d;
  }();
  return dir;
}

// What the particle deck and the main program leave for the fresh start of
// the sample (density, capacities, cell size, preset grid box).
void prepare(model& m) {
  m.params.rho = 2600.0;
  m.params.pi = 3.1415927f;
  m.params.young_modulus = 5e7;
  m.params.mxnb = 40;
  m.params.maxnb_Wp = 8;
  m.params.length_divisor = 1.0;
  m.clumps.clump_size_limit = 81;
  m.grid.cell_size = 0.021;
  m.grid.grid_x0 = m.grid.grid_y0 = m.grid.grid_z0 = -0.1f;
  m.grid.grid_x1 = 0.5;
  m.grid.grid_y1 = 2.5;
  m.grid.grid_z1 = 1.1f;
}

void BM_FreshStartFullSample(benchmark::State& state) {
  const std::string& dir = full_sample_dir();
  testing_support::in_directory here(dir);
  std::int32_t np = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cm = std::make_unique<testing_support::captured_model>();
    prepare(cm->m);
    state.ResumeTiming();
    fresh_start_setup(cm->m);
    np = cm->m.spheres.np;
    state.PauseTiming();
    cm.reset();
    state.ResumeTiming();
  }
  state.counters["spheres"] = np;
}
BENCHMARK(BM_FreshStartFullSample)->Unit(benchmark::kSecond)->Iterations(2);

void BM_CellIntegrationFullSample(benchmark::State& state) {
  const std::string& dir = full_sample_dir();
  testing_support::in_directory here(dir);
  auto cm = std::make_unique<testing_support::captured_model>();
  prepare(cm->m);
  fresh_start_setup(cm->m);
  model& m = cm->m;
  for (auto _ : state)
    for (std::int32_t icl = 1; icl <= m.clumps.NCL; ++icl) clump_mass_properties(m, icl);
  state.counters["clumps"] = m.clumps.NCL;
}
BENCHMARK(BM_CellIntegrationFullSample)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
