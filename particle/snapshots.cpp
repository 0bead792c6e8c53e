// Visualisation snapshots of the bed: the animation frames of spheres, beam
// cylinders, sphere-beam contact points and wall contact points, the
// force-chain frames of the loaded contacts, and the listing line of mean
// overlap and coordination number.
//
// Positions are written in millimetres about the centre of the view box with
// z before y, the order the viewer expects; velocities stay in the order x, y, z.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "particle/particle.hpp"
#include "particle/snapshots.hpp"

namespace {

using platform::out_item;

constexpr int force_chain_slot = 16;
constexpr int wall_force_chain_slot = 36;
constexpr int listing_slot = 7;

constexpr const char* cylinder_layout = "(I10,\"  cylinder  \",8F9.3)";
constexpr const char* particle_layout = "(I10,7F12.2,I12,6F12.2)";
// Five values: the record ends after the second F12.2 field.
constexpr const char* pair_layout = "(3I10,2F12.2,F12.5)";
constexpr const char* listing_layout =
    "(\" it= \",I10,\" Mean overlap (mm): \",F8.4,\" Coor. NO. \",F8.4)";

// A contact carries load when its elastic normal force is not negligible; the
// threshold is the single-precision 1e-10 and catches pulling forces too.
bool loaded(double fn) { return std::fabs(fn) > 1e-10f; }

std::int32_t count_loaded_pairs(const model& m) {
  std::int32_t c = 0;
  for (std::int32_t k = 1; k <= m.pairs.n_pair; ++k)
    if (loaded(m.pairs.pair_fn(k))) ++c;
  return c;
}

// Appends the snapshot coordinates of a point: millimetres about the view-box
// centre, in the order x, z, y.
void push_view_point(std::vector<out_item>& rec, const run_parameters& p, double x, double y,
                     double z) {
  rec.emplace_back((x - p.box_xc) * p.mm_per_m);
  rec.emplace_back((z - p.box_zc) * p.mm_per_m);
  rec.emplace_back((y - p.box_yc) * p.mm_per_m);
}

void write_sphere_records(model& m, std::int32_t slot, std::vector<out_item>& rec) {
  const run_parameters& p = m.params;
  const sphere_state& s = m.spheres;
  for (std::int32_t i = 1; i <= s.np; ++i) {
    rec.clear();
    rec.emplace_back(i);
    push_view_point(rec, p, s.sphere_x(i), s.sphere_y(i), s.sphere_z(i));
    rec.emplace_back(s.sphere_d(i) * p.mm_per_m);
    rec.emplace_back(s.sphere_vx(i) * p.mm_per_m);
    rec.emplace_back(s.sphere_vy(i) * p.mm_per_m);
    rec.emplace_back(s.sphere_vz(i) * p.mm_per_m);
    rec.emplace_back(s.sphere_clump(i));
    rec.emplace_back(s.sphere_wy(i));
    rec.emplace_back(s.sphere_wz(i));
    rec.emplace_back(s.sphere_aux_a(i));
    rec.emplace_back(s.sphere_aux_b(i));
    rec.emplace_back(s.sphere_aux_c(i));
    rec.emplace_back(s.sphere_tag(i));
    platform::write_fixed(m.io, slot, particle_layout, rec);
  }
}

// A contact point drawn as a particle: its number, its position, zeros for
// size and velocity, the given integer, zeros for the rest.
void write_point_record(model& m, std::int32_t slot, std::vector<out_item>& rec, std::int32_t id,
                        double x, double y, double z, std::int32_t marker) {
  rec.clear();
  rec.emplace_back(id);
  push_view_point(rec, m.params, x, y, z);
  for (int k = 0; k < 4; ++k) rec.emplace_back(0.0);
  rec.emplace_back(marker);
  for (int k = 0; k < 6; ++k) rec.emplace_back(0.0);
  platform::write_fixed(m.io, slot, particle_layout, rec);
}

void write_pair_record(model& m, std::int32_t slot, std::vector<out_item>& rec, std::int32_t number,
                       std::int32_t a, std::int32_t b, double fn, double ft) {
  rec.clear();
  rec.emplace_back(number);
  rec.emplace_back(a);
  rec.emplace_back(b);
  rec.emplace_back(fn);
  rec.emplace_back(ft);
  platform::write_fixed(m.io, slot, pair_layout, rec);
}

// Strictly inside the box between wall points 1 and 2 shrunk by d2 on every
// side: contacts near the walls are left out of the coordination number.
bool in_interior_box(const model& m, std::int32_t i) {
  const wall_set& w = m.walls;
  const double d2 = m.params.d2;
  const double x = m.spheres.sphere_x(i), y = m.spheres.sphere_y(i), z = m.spheres.sphere_z(i);
  return w.xpoint(1) + d2 < x && x < w.xpoint(2) - d2 && w.ypoint(1) + d2 < y &&
         y < w.ypoint(2) - d2 && w.zpoint(1) + d2 < z && z < w.zpoint(2) - d2;
}

void count_clump_contact(model& m, std::int32_t i) {
  if (!in_interior_box(m, i)) return;
  const std::int32_t k = m.spheres.sphere_clump(i);
  TRACK_BOUNDS(k, m.clumps.NCL);
  ++m.work.clump_contact_count[static_cast<std::size_t>(k - 1)];
}

// The divisor max(1, n) is formed in single precision, then widened.
double at_least_one(std::int32_t n) {
  return static_cast<double>(std::max(1.0f, static_cast<float>(n)));
}

}  // namespace

void write_snapshot_frame_header(model& m, std::int32_t slot, std::int32_t n_particles) {
  platform::write_free(m.io, slot, {m.steps.ITIMEfem, n_particles, m.beams.n_beam_draw, 0});

  const frame_model& f = m.frame;
  const double radius = m.beams.beam_radius * m.params.mm_per_m;
  std::vector<out_item> rec;
  rec.reserve(9);
  for (std::int32_t e = 1; e <= m.beams.n_beam_draw; ++e) {
    const std::int32_t n1 = f.elem_conn(e, 1), n2 = f.elem_conn(e, 2);
    rec.clear();
    rec.emplace_back(e);
    push_view_point(rec, m.params, f.node_x(n1), f.node_y(n1), f.node_z(n1));
    rec.emplace_back(radius);
    push_view_point(rec, m.params, f.node_x(n2), f.node_y(n2), f.node_z(n2));
    rec.emplace_back(radius);
    platform::write_fixed(m.io, slot, cylinder_layout, rec);
  }
}

void write_sphere_snapshot_body(model& m, std::int32_t slot, bool beam_points) {
  const std::int32_t np = m.spheres.np;
  const std::int32_t n_bpair = beam_points ? m.bpairs.n_bpair : 0;
  std::vector<out_item> rec;
  rec.reserve(15);

  write_sphere_records(m, slot, rec);
  for (std::int32_t a = 1; a <= n_bpair; ++a)
    write_point_record(m, slot, rec, np + a, m.beams.bcontact_x(np + a),
                       m.beams.bcontact_y(np + a), m.beams.bcontact_z(np + a), np);

  const std::int32_t c = count_loaded_pairs(m);
  platform::write_free(m.io, force_chain_slot, {0, c + n_bpair});

  // Contact counts per clump: scratch that only grows, so that repeated
  // snapshots allocate nothing.
  const std::int32_t ncl = m.clumps.NCL;
  std::vector<std::int32_t>& counts = m.work.clump_contact_count;
  if (ncl > 0) {
    if (counts.size() < static_cast<std::size_t>(ncl)) counts.resize(static_cast<std::size_t>(ncl));
    std::fill(counts.begin(), counts.begin() + ncl, 0);
  }

  const sphere_state& s = m.spheres;
  const sphere_pair_list& pl = m.pairs;
  double overlap_sum = 0.0;
  std::int32_t number = 0;
  for (std::int32_t k = 1; k <= pl.n_pair; ++k) {
    if (!loaded(pl.pair_fn(k))) continue;
    const std::int32_t i = pl.pair_i(k), j = pl.pair_j(k);
    ++number;
    const double dx = s.sphere_x(i) - s.sphere_x(j);
    const double dy = s.sphere_y(i) - s.sphere_y(j);
    const double dz = s.sphere_z(i) - s.sphere_z(j);
    overlap_sum += -std::sqrt(dx * dx + dy * dy + dz * dz);
    overlap_sum += s.sphere_d(i) / 2;
    overlap_sum += s.sphere_d(j) / 2;
    write_pair_record(m, force_chain_slot, rec, number, i, j, pl.pair_fn(k), pl.pair_ft(k));
    count_clump_contact(m, i);
    count_clump_contact(m, j);
  }

  // Sphere-beam rows: every listed pair, loaded or not, numbered after the
  // whole sphere-sphere list.
  for (std::int32_t a = 1; a <= n_bpair; ++a)
    write_pair_record(m, force_chain_slot, rec, pl.n_pair + a, m.beams.bcontact_sphere(a),
                      m.beams.bcontact_id(a), m.bpairs.bpair_fn(a), m.bpairs.bpair_ft(a));

  std::int32_t contact_sum = 0;
  std::int32_t touching_clumps = 0;
  for (std::int32_t k = 0; k < ncl; ++k) {
    const std::int32_t n = counts[static_cast<std::size_t>(k)];
    if (n > 0) {
      contact_sum += n;
      ++touching_clumps;
    }
  }
  m.params.mean_overlap = overlap_sum / at_least_one(c);
  m.params.coord_number = static_cast<double>(contact_sum) / at_least_one(touching_clumps);

  platform::write_fixed(m.io, listing_slot, listing_layout,
                        {0, m.params.mean_overlap * m.params.mm_per_m, m.params.coord_number});
}

void write_wall_snapshot_body(model& m, std::int32_t slot) {
  const std::int32_t np = m.spheres.np;
  const wall_set& w = m.walls;
  std::vector<out_item> rec;
  rec.reserve(15);

  write_sphere_records(m, slot, rec);
  for (std::int32_t k = 1; k <= w.n_wall_contact; ++k)
    write_point_record(m, slot, rec, np + k, w.wcontact_x(k), w.wcontact_y(k), w.wcontact_z(k), 0);

  const std::int32_t c = count_loaded_pairs(m);
  platform::write_free(m.io, wall_force_chain_slot, {0, c + w.n_wall_contact});

  const sphere_pair_list& pl = m.pairs;
  std::int32_t number = 0;
  for (std::int32_t k = 1; k <= pl.n_pair; ++k) {
    if (!loaded(pl.pair_fn(k))) continue;
    ++number;
    write_pair_record(m, wall_force_chain_slot, rec, number, pl.pair_i(k), pl.pair_j(k),
                      pl.pair_fn(k), pl.pair_ft(k));
  }
  // The second identifier is the contact point's particle number in the frame.
  for (std::int32_t k = 1; k <= w.n_wall_contact; ++k)
    write_pair_record(m, wall_force_chain_slot, rec, c + k, np + k, w.wcontact_sphere(k),
                      w.wcontact_fn(k), w.wcontact_ft(k));
}

void write_snapshot_header(model& m, std::int32_t slot) {
  platform::call_scope scope(m.io, "write_snapshot_header");
  write_snapshot_frame_header(m, slot, m.spheres.np + m.bpairs.n_bpair);
}

void write_sphere_snapshot(model& m, std::int32_t slot) {
  platform::call_scope scope(m.io, "write_sphere_snapshot");
  write_snapshot_header(m, slot);
  write_sphere_snapshot_body(m, slot, true);
}

// The split box keeps no sphere-beam contact points: its frames hold the
// spheres alone, and its force chains the sphere-sphere pairs alone.
void write_snapshot_header_splitbox(model& m, std::int32_t slot) {
  platform::call_scope scope(m.io, "write_snapshot_header_splitbox");
  write_snapshot_frame_header(m, slot, m.spheres.np);
}

void write_sphere_snapshot_splitbox(model& m, std::int32_t slot) {
  platform::call_scope scope(m.io, "write_sphere_snapshot_splitbox");
  write_snapshot_header_splitbox(m, slot);
  write_sphere_snapshot_body(m, slot, false);
}

void write_wall_snapshot(model& m, std::int32_t slot) {
  platform::call_scope scope(m.io, "write_wall_snapshot");
  // The header announces the particles of the sphere frame (np + n_bpair in
  // the track box) although np + n_wall_contact records follow: the wall
  // frames have always been written this way.
  if (m.box == box_kind::split)
    write_snapshot_header_splitbox(m, slot);
  else
    write_snapshot_header(m, slot);
  write_wall_snapshot_body(m, slot);
}
