// Creation of the model arrays from the counts of the moment, with their
// initial values. A failed or oversized allocation ends the run with the
// out-of-memory error. The counts are checked where they are read, except the
// cell counts of the grid, which are known only here.
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "particle/particle.hpp"
#include "platform/memory.hpp"
#include "platform/numeric.hpp"

namespace {

using platform::index_t;
using platform::product32;
using platform::product64;

// Runs one allocator body; out of memory (or a size the library cannot
// represent) ends the run with error 41, naming the storage when told.
template <class Body>
void guarded(model& m, Body body, const std::string& storage = {}) {
  platform::guard_allocation(m.io, 0, body, storage);
}

// Arrays are filled as they are made: a set of them larger than the machine's
// memory is not begun, where the system would grant it and then end the
// process while it is filled.
void require_memory(model& m, index_t count, std::size_t bytes_each, const std::string& storage) {
  const unsigned long long memory = platform::machine_memory();
  if (count > 0 && memory > 0 && static_cast<unsigned long long>(count) > memory / bytes_each)
    platform::fatal_error(m.io, 41, 0, storage);
}

template <class T, class... V>
void make_all(index_t n, const T& value, V&... arrays) {
  (arrays.create(n, value), ...);
}

// The list rebuild copies one owner's old block (cap entries with their
// history values) to scratch. The scratch is made here, with the list, so
// that no rebuild allocates; a capacity too large for memory is reported
// with the deck value that sizes it.
void reserve_rebuild_scratch(model& m, const char* field, std::int32_t cap, std::size_t histories) {
  const std::size_t n = cap > 0 ? static_cast<std::size_t>(cap) : 0;
  particle_work& w = m.work;
  guarded(
      m,
      [&] {
        if (w.scratch_partner.capacity() < n) w.scratch_partner.reserve(n);
        if (w.scratch_history.capacity() < n * histories) w.scratch_history.reserve(n * histories);
      },
      std::string("the list rebuild's copy of one block of ") + field + " = " + std::to_string(cap) +
          " entries (Vorlandeck.inp, record 38)");
}

// Sphere-beam contact records: the specified sphere_capacity entries, or more
// when the sphere-beam list can hold more pairs than that.
index_t beam_record_count(const model& m) {
  return std::max<index_t>(m.spheres.sphere_capacity,
                           product64(m.params.maxnb_w, m.beams.n_beam_elem));
}

}  // namespace

void alloc_wall_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_wall_arrays");
  const std::string storage =
      "the wall arrays of Nwall = " + std::to_string(m.walls.Nwall) + " walls (Vorlandeck.inp, record 41)";
  require_memory(m, m.walls.Nwall, 8 * sizeof(double), storage);
  guarded(m, [&] {
    wall_set& w = m.walls;
    make_all(w.Nwall, 0.0, w.wall_mu, w.wall_eps, w.wall_vx, w.wall_vy, w.wall_vz, w.wall_fx,
             w.wall_fy, w.wall_fz);
  }, storage);
}

void alloc_wall_points(model& m) {
  platform::call_scope scope(m.io, "alloc_wall_points");
  const std::string storage = "the NP3 = " + std::to_string(m.walls.NP3) +
                              " wall points (Vorlandeck.inp, record 41, or the restart file's record 1)";
  require_memory(m, m.walls.NP3, 3 * sizeof(double), storage);
  guarded(m, [&] {
    wall_set& w = m.walls;
    make_all(w.NP3, 0.0, w.xpoint, w.ypoint, w.zpoint);
  }, storage);
}

void alloc_beam_pair_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_beam_pair_arrays");
  guarded(m, [&] {
    beam_pair_list& b = m.bpairs;
    const index_t n = product32(m.params.maxnb_w, m.beams.n_beam_elem);
    make_all(n, std::int32_t{0}, b.bpair_elem, b.bpair_sphere);
    make_all(n, 0.0, b.bpair_fn, b.bpair_ft, b.bpair_vn, b.bpair_vt, b.bpair_us_x, b.bpair_us_y,
             b.bpair_us_z, b.bpair_roll_x, b.bpair_roll_y, b.bpair_roll_z);
    b.nbnb.create(m.beams.n_beam_elem, 0);
  });
  // Without beam elements the list has no block to copy.
  if (m.beams.n_beam_elem > 0) reserve_rebuild_scratch(m, "maxnb_w", m.params.maxnb_w, 10);
}

void alloc_beam_element_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_beam_element_arrays");
  guarded(m, [&] {
    beam_contact& b = m.beams;
    make_all(b.n_beam_elem, 0.0, b.elem_vx, b.elem_vy, b.elem_vz);
    b.elem_mu.create(b.n_beam_elem, 0.15f);
    b.elem_eps.create(b.n_beam_elem, 0.9f);
  });
}

namespace {

// The sphere storage of both boxes; only the track box keeps the sphere-beam
// contact points as extra particles.
void alloc_sphere_storage(model& m, bool beam_points) {
  const std::string storage = "the storage of sphere_capacity = " + std::to_string(m.spheres.sphere_capacity) +
                              " spheres" + (m.params.restart_flag ? " (the restart file's record 1)" : "") +
                              " with mxnb = " + std::to_string(m.params.mxnb) +
                              " sphere pairs each (Vorlandeck.inp, record 38)";
  // Twenty reals per sphere, and per listed pair two sphere numbers and
  // eight reals.
  require_memory(m, m.spheres.sphere_capacity, 20 * sizeof(double), storage);
  require_memory(m, product64(m.params.mxnb, m.spheres.sphere_capacity), 2 * sizeof(std::int32_t) + 8 * sizeof(double),
                 storage);
  guarded(m, [&] {
    sphere_state& s = m.spheres;
    const std::int32_t cap = s.sphere_capacity;
    make_all(cap, 0.0, s.sphere_x, s.sphere_y, s.sphere_z, s.sphere_vx, s.sphere_vy, s.sphere_vz,
             s.sphere_wx, s.sphere_wy, s.sphere_wz, s.sphere_d, s.sphere_aux_a, s.sphere_aux_b,
             s.sphere_aux_c, s.sphere_G, s.sphere_local_x, s.sphere_local_y, s.sphere_local_z);
    s.sphere_E.create(cap, m.params.young_modulus);
    s.sphere_tag.create(cap, 0.0);
    for (std::int32_t i = 1; i <= cap; ++i) s.sphere_tag(i) = i;

    sphere_pair_list& p = m.pairs;
    const index_t n = product64(m.params.mxnb, cap);
    make_all(n, std::int32_t{0}, p.pair_i, p.pair_j);
    make_all(n, 0.0, p.pair_fn, p.pair_ft, p.pair_us_x, p.pair_us_y, p.pair_us_z, p.pair_ft_x,
             p.pair_ft_y, p.pair_ft_z);
    p.nnb.create(cap, 0);
    reserve_rebuild_scratch(m, "mxnb", m.params.mxnb, 5);
    if (!beam_points) return;

    // Contact points of the sphere-beam pairs follow the np spheres as extra
    // particles; there may be as many as the beam list holds pairs.
    beam_contact& b = m.beams;
    const index_t pairs = product64(m.params.maxnb_w, b.n_beam_elem);
    make_all(beam_record_count(m), std::int32_t{0}, b.bcontact_sphere, b.bcontact_id);
    make_all(std::max<index_t>(2 * static_cast<index_t>(cap), cap + pairs), 0.0, b.bcontact_x,
             b.bcontact_y, b.bcontact_z);
  }, storage);
}

}  // namespace

void alloc_sphere_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_sphere_arrays");
  alloc_sphere_storage(m, true);
}

void alloc_sphere_arrays_splitbox(model& m) {
  platform::call_scope scope(m.io, "alloc_sphere_arrays_splitbox");
  alloc_sphere_storage(m, false);
}

void alloc_wall_pair_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_wall_pair_arrays");
  guarded(m, [&] {
    const std::int32_t np = m.spheres.np;
    const index_t n = product32(m.params.maxnb_Wp, np);
    wall_pair_list& p = m.wpairs;
    make_all(n, std::int32_t{0}, p.wpair_sphere, p.wpair_wall);
    make_all(n, 0.0, p.wpair_fn, p.wpair_ft, p.wpair_ft_x, p.wpair_ft_y, p.wpair_ft_z, p.wpair_us_x,
             p.wpair_us_y, p.wpair_us_z);
    p.nwnb.create(np, 0);

    wall_set& w = m.walls;
    make_all(n, 0.0, w.wcontact_x, w.wcontact_y, w.wcontact_z, w.wcontact_fx, w.wcontact_fy,
             w.wcontact_fz, w.wcontact_fn, w.wcontact_ft);
    w.wcontact_sphere.create(n, 0);
  });
  reserve_rebuild_scratch(m, "maxnb_Wp", m.params.maxnb_Wp, 5);
}

void alloc_clump_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_clump_arrays");
  guarded(m, [&] {
    clump_state& c = m.clumps;
    const std::int32_t n = c.NCL;
    c.clump_member.create(n, c.max_clump_size, 0);
    make_all(n, 0.0, c.clump_mass, c.clump_inertia_1, c.clump_inertia_2, c.clump_inertia_3,
             c.clump_x, c.clump_y, c.clump_z, c.clump_vx, c.clump_vy, c.clump_vz, c.clump_wx,
             c.clump_wy, c.clump_wz, c.clump_wb_1, c.clump_wb_2, c.clump_wb_3, c.clump_mb_1,
             c.clump_mb_2, c.clump_mb_3, c.clump_q0, c.clump_q1, c.clump_q2, c.clump_q3, c.clump_fx,
             c.clump_fy, c.clump_fz, c.clump_mx, c.clump_my, c.clump_mz);
    c.clump_rot.create(n, 3, 3, 0.0);
    m.spheres.sphere_clump.create(m.spheres.np, 0);
  });
}

namespace {

// The cell grid over the box up to the given top, whatever height the clump
// builder found.
void alloc_cell_grid_to(model& m, double top) {
  cell_grid& g = m.grid;
  g.grid_z1 = top;
  g.grid_nx = platform::sum32(platform::trunc32((g.grid_x1 - g.grid_x0) / g.cell_size), 1);
  g.grid_ny = platform::sum32(platform::trunc32((g.grid_y1 - g.grid_y0) / g.cell_size), 1);
  g.grid_nz = platform::sum32(platform::trunc32((g.grid_z1 - g.grid_z0) / g.cell_size), 1);
  // Cell counts are 32-bit integers; a grid that needs more cells along an
  // axis comes from a cell size far below the spheres it bins.
  const double spans[3] = {g.grid_x1 - g.grid_x0, g.grid_y1 - g.grid_y0, g.grid_z1 - g.grid_z0};
  for (int a = 0; a < 3; ++a)
    if (!(spans[a] / g.cell_size < 2147483646.0)) {
      const run_parameters& p = m.params;
      const std::string size = "search_factor " + platform::real_text(p.search_factor) + " x r3" +
                               (p.restart_flag ? "" : " / length_divisor " + platform::real_text(p.length_divisor));
      platform::reject_value({m.io, "Vorlandeck.inp, records 39 and 51"}, "cell size " + size,
                             platform::real_text(g.cell_size),
                             "the cell grid over the bed, " + platform::real_text(spans[a]) + " m along " +
                                 "xyz"[a] + ", would need more than 2147483647 cells");
    }
  const index_t nx = platform::clamp_extent(g.grid_nx);
  const index_t ny = platform::clamp_extent(g.grid_ny);
  const index_t nz = platform::clamp_extent(g.grid_nz);
  const std::string storage = "the cell grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                              std::to_string(nz) + " cells of size " + platform::real_text(g.cell_size) +
                              " m (Vorlandeck.inp, records 39 and 51)";
  index_t cells = 0, slots = 0;
  if (__builtin_mul_overflow(nx, ny, &cells) || __builtin_mul_overflow(cells, nz, &cells) ||
      __builtin_mul_overflow(cells, index_t{30}, &slots))
    platform::fatal_error(m.io, 41, 0, storage);
  require_memory(m, cells, 31 * sizeof(std::int32_t), storage);
  guarded(m, [&] {
    g.cell_members.create(nx, ny, nz, 30, 0);
    g.cell_count.create(nx, ny, nz, 0);
  }, storage);
}

}  // namespace

void alloc_cell_grid(model& m) {
  platform::call_scope scope(m.io, "alloc_cell_grid");
  alloc_cell_grid_to(m, 1.1f);
}

// The split box is twice as high as the deck's box height.
void alloc_cell_grid_splitbox(model& m) {
  platform::call_scope scope(m.io, "alloc_cell_grid_splitbox");
  alloc_cell_grid_to(m, m.walls.box_lz + m.walls.box_lz);
}

void alloc_sphere_cell_and_load_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_sphere_cell_and_load_arrays");
  guarded(m, [&] {
    cell_grid& g = m.grid;
    make_all(m.spheres.sphere_capacity, std::int32_t{0}, g.sphere_cell_ix, g.sphere_cell_iy,
             g.sphere_cell_iz);
    // One load record per sphere-beam contact: as many as the beam list can
    // hold, and never fewer than the sphere capacity.
    nodal_loads& l = m.loads;
    const index_t n = beam_record_count(m);
    l.n_load_rec = 0;
    l.load_elem.create(n, 0);
    l.load_nodal.create(3, 2, n, 0.0);
  });
}

void alloc_recorded_wall_arrays(model& m) {
  platform::call_scope scope(m.io, "alloc_recorded_wall_arrays");
  guarded(m, [&] {
    wall_set& w = m.walls;
    // Filled by the sphere-wall forces in every step before anything reads them.
    make_all(m.spheres.sphere_capacity, 0.0, w.walla_fx, w.walla_fy, w.walla_fz, w.walla_x, w.walla_y,
             w.walla_z, w.wallb_fx, w.wallb_fy, w.wallb_fz, w.wallb_x, w.wallb_y, w.wallb_z);
  });
}

void require_box(const model& m, box_kind box, const char* routine) {
  if (m.box != box)
    throw std::logic_error(std::string(routine) + " serves the " + (box == box_kind::split ? "split" : "track") +
                           " box, but the model holds the " + (m.box == box_kind::split ? "split" : "track") + " box");
}
