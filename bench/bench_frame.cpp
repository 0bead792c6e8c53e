// Frame costs in the coupled loop: one Newmark frame step (contact loads,
// effective load, banded solve from the saved matrix, update) and the
// end-force pass that runs after every particle step, on a track frame of
// one sleeper and two rail segments.
#include <benchmark/benchmark.h>

#include <string>

#include "frame/frame.hpp"
#include "frame/frame_deck_builder.hpp"
#include "platform/fpu.hpp"
#include "support/test_support.hpp"

namespace {

// A sleeper of 2.5 m along y (21 nodes) crossed at y = 0.5 and y = 2.0 by two
// rail segments of 0.6 m along x (12 nodes each besides the shared sleeper
// node): 45 nodes, 44 elements, the rail ends clamped.
frame_decks::deck track_frame() {
  frame_decks::deck d;
  const double x0 = 0.25, z0 = 0.3;
  int node = 0;
  for (int i = 0; i <= 20; ++i) d.nodes.push_back({++node, x0, 0.125 * i, z0});
  const int sleeper_nodes = node;
  const int shared[2] = {5, 17};  // y = 0.5 and y = 2.0
  int rail_first[2] = {};
  for (int r = 0; r < 2; ++r) {
    rail_first[r] = node + 1;
    for (int i = -6; i <= 6; ++i) {
      if (i == 0) continue;
      d.nodes.push_back({++node, x0 + 0.05 * i, 0.125 * (shared[r] - 1), z0});
    }
  }
  d.node_count = node;
  d.extra_node_count = 1;
  const int ref = node + 1;
  d.nodes.push_back({ref, 0.0, 0.0, 2.0});

  int e = 0;
  // Sleeper: concrete section.
  for (int i = 1; i < sleeper_nodes; ++i) d.elements.push_back({++e, i, i + 1, ref, 2.0, 0.05, 1.7e-4, 1.0e-4, 2.0e-4, 0.0, 0.0});
  // Rails: steel section; the node at x0 is the sleeper node.
  for (int r = 0; r < 2; ++r) {
    int chain[13];
    for (int i = 0; i < 6; ++i) chain[i] = rail_first[r] + i;
    chain[6] = shared[r];
    for (int i = 7; i < 13; ++i) chain[i] = rail_first[r] + i - 1;
    for (int i = 0; i < 12; ++i) {
      d.elements.push_back({++e, chain[i], chain[i + 1], ref, 1.0, 7.7e-3, 3.0e-5, 5.1e-6, 2.0e-6, 0.0, 0.0});
    }
    d.clamp(chain[0]);
    d.clamp(chain[12]);
  }
  d.materials = {{1, 2.1e11, 8.1e10}, {2, 3.5e10, 1.46e10}};
  return d;
}

const std::string sample_deck = std::string(TRACK_SOURCE_DIR) + "/examples/small/TRAVLOK.INP";

struct track_run {
  testing_support::captured_model cm;
  // The built frame, or the sample deck of the examples when asked for.
  explicit track_run(bool sample = false) {
    platform::set_flush_to_zero();  // as the programs run
    model& m = cm.m;
    if (sample) {
      platform::open_unit(m.io, 10, sample_deck, platform::file_status::old_file);
      read_frame_deck(m);
    } else {
      frame_decks::read_deck(m, "bench_frame", track_frame());
    }
    frame_setup(m);
    m.params.dtdem = 1.0e-6;
    const int records = 60;
    m.loads.load_elem.create(records);
    m.loads.load_nodal.create(3, 2, records);
    newmark_setup(m);
    m.loads.n_load_rec = records;
    for (int r = 1; r <= records; ++r) m.loads.load_elem(r) = 1 + (r * 7) % m.frame.element_count;
  }
  void set_records() {
    model& m = cm.m;
    for (int r = 1; r <= m.loads.n_load_rec; ++r) {
      for (int j = 1; j <= 2; ++j) {
        m.loads.load_nodal(1, j, r) = 0.5 * r;
        m.loads.load_nodal(2, j, r) = -0.25 * r;
        m.loads.load_nodal(3, j, r) = -3.0 * r;
      }
    }
  }
};

void BM_frame_step(benchmark::State& state) {
  const bool sample = state.range(0) == 1;
  if (sample && !testing_support::file_exists(sample_deck)) {
    state.SkipWithError("no sample deck in examples/small");
    return;
  }
  track_run run(sample);
  model& m = run.cm.m;
  m.steps.ITIMEfem = 20;
  long n = 0;
  for (auto _ : state) {
    run.set_records();
    m.frame.load_vector.fill(0.0);
    frame_step(m);
    benchmark::DoNotOptimize(m.frame.node_x(27));
    if (++n % 1000 == 0) run.cm.console->str("");
  }
  state.counters["dofs"] = m.frame.dof_count;
  state.counters["band_width"] = m.frame.band_width;
}
BENCHMARK(BM_frame_step)->ArgName("sample")->Arg(0)->Arg(1);

void BM_element_end_forces(benchmark::State& state) {
  const bool sample = state.range(0) == 1;
  if (sample && !testing_support::file_exists(sample_deck)) {
    state.SkipWithError("no sample deck in examples/small");
    return;
  }
  track_run run(sample);
  model& m = run.cm.m;
  run.set_records();
  m.steps.ITIMEfem = 20;
  frame_step(m);
  for (auto _ : state) {
    element_end_forces(m);
    benchmark::DoNotOptimize(m.frame.node_end_force(43));
  }
  state.counters["elements"] = m.frame.element_count;
}
BENCHMARK(BM_element_end_forces)->ArgName("sample")->Arg(0)->Arg(1);

void BM_frame_setup(benchmark::State& state) {
  for (auto _ : state) {
    testing_support::captured_model cm;
    frame_decks::read_deck(cm.m, "bench_frame_setup", track_frame());
    frame_setup(cm.m);
    cm.m.params.dtdem = 1.0e-6;
    newmark_setup(cm.m);
    benchmark::DoNotOptimize(cm.m.frame.keff_saved(1, 1));
  }
}
BENCHMARK(BM_frame_setup)->Unit(benchmark::kMillisecond);

}  // namespace
