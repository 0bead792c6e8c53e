// Result records of all three programs. Values are written in metres and
// newtons, without scaling.
#include "programs/stages/records.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io.hpp"
#include "platform/numeric.hpp"

namespace {

using platform::out_item;

constexpr int force_3_unit = 70;
constexpr int force_5_unit = 71;

constexpr const char* wall_row_layout = "(F12.6,1X,F12.6,1X,F12.6,1X,F12.6,1X,F12.6)";

void write_wall_rows(model& m, int unit, std::int32_t n, const vec1<double>& a,
                     const vec1<double>& b, const vec1<double>& fx, const vec1<double>& fy,
                     const vec1<double>& fz) {
  platform::write_fixed(m.io, unit, "(I12)", {m.steps.ITIMEfem});
  std::vector<out_item> rec;
  rec.reserve(5);
  for (std::int32_t k = 1; k <= n; ++k) {
    rec.clear();
    rec.emplace_back(a(k));
    rec.emplace_back(b(k));
    rec.emplace_back(fx(k));
    rec.emplace_back(fy(k));
    rec.emplace_back(fz(k));
    platform::write_fixed(m.io, unit, wall_row_layout, rec);
  }
}

}  // namespace

bool hundred_step_block_due(const model& m, std::int32_t T0) {
  const std::int32_t it = m.steps.ITIMEfem;
  return it >= T0 && it % 100 == 1;
}

std::int32_t window_cycle_steps(const model& m) {
  return platform::trunc32(0.36f / m.params.dtdem);
}

bool window_block_due(const model& m, std::int32_t T0) {
  const std::int64_t it = m.steps.ITIMEfem;
  const std::int64_t NLoad = window_cycle_steps(m);
  return T0 + NLoad < it && it <= T0 + 2 * NLoad + 1 && it % 100 == 1;
}

// A frame smaller than the last followed degree of freedom has no such value:
// refuse it instead of printing values from outside the frame.
void require_frame_dofs(model& m, platform::index_t available, std::int32_t needed,
                        const std::string& records) {
  if (available >= needed) return;
  const std::int32_t nodes = needed / 6 + (needed % 6 != 0);
  platform::reject_input(m.io, "TRAVLOK.INP: first count record: " + std::to_string(m.frame.node_count) +
                                   " nodes give " + std::to_string(available) + " degrees of freedom; " +
                                   records + ", so the frame needs at least " + std::to_string(nodes) +
                                   " nodes");
}

double recorded_force_sum(const vec1<double>& fx, std::int32_t n) {
  double s = 0.0;
  for (std::int32_t k = 1; k <= n; ++k) s += fx(k);
  return s;
}

void write_due_records(model& m, std::int32_t T0, void (&hundred_step_block)(model&)) {
  if (hundred_step_block_due(m, T0)) hundred_step_block(m);
  if (window_block_due(m, T0)) write_window_block(m);
}

void write_window_block(model& m) {
  platform::call_scope scope(m.io, "write_window_block");
  const wall_set& w = m.walls;
  // In the track box wall A (3) is a plane of constant x and wall B (5) one
  // of constant z: the two in-plane coordinates of each contact point come
  // first. The split box writes the same coordinates of its walls 7 and 9.
  write_wall_rows(m, force_3_unit, w.n_walla_contact, w.walla_y, w.walla_z, w.walla_fx,
                  w.walla_fy, w.walla_fz);
  write_wall_rows(m, force_5_unit, w.n_wallb_contact, w.wallb_x, w.wallb_y, w.wallb_fx,
                  w.wallb_fy, w.wallb_fz);
}
