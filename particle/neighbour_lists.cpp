// Neighbour lists of the spheres: the cell binning used by the sphere-beam
// search, the sphere-sphere list and the sphere-wall list of the track box.
// The split box adds its own sphere-wall list over eleven walls, with the
// upper and lower sides cut at the split level.
//
// A list holds every pair close enough to touch before the next rebuild (a
// margin of 20 % on the contact distance); its entries carry the contact
// history, which the rebuild hands over to the pairs found again.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "particle/pair_rebuild.hpp"
#include "particle/particle.hpp"

namespace {

// Slots of a cell that the binning fills; the further slots stay 0.
constexpr int cell_slots_used = 10;

pair_list_ref<5> sphere_pairs(model& m) {
  sphere_pair_list& l = m.pairs;
  return {&l.pair_i, &l.pair_j, &l.nnb, &l.n_pair,
          {&l.pair_fn, &l.pair_ft, &l.pair_us_x, &l.pair_us_y, &l.pair_us_z},
          m.spheres.np, m.params.mxnb};
}

// Two spheres are listed when their centre distance is below 1.2 times the sum
// of their radii: (D_i + D_j) * 0.6 > sqrt(dx^2 + dy^2 + dz^2), strictly.
inline double pair_reach(double di, double dj) { return (di + dj) * 0.6f; }
inline double centre_distance_sq(double dx, double dy, double dz) { return dx * dx + dy * dy + dz * dz; }
inline bool pair_accepted(double reach, double dist_sq) { return reach > std::sqrt(dist_sq); }

// Rounding is monotonic, so no reach of a pair exceeds pair_reach of the
// largest diameters of its spheres' groups, and no listed pair is farther
// apart on an axis than its centre distance; the search widens the reaches by
// this factor, which covers the rounding of box corners and distances.
constexpr double reach_slack = 1.000001;

// Squared distance of point p from the box lo..hi (0 inside).
inline double box_distance_sq(const double p[3], const double lo[3], const double hi[3]) {
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double gap = std::max({0.0, lo[c] - p[c], p[c] - hi[c]});
    sum += gap * gap;
  }
  return sum;
}

// Four doubles, held in one register where the processor has the wider
// vector unit.
using lanes4 = double __attribute__((vector_size(32)));

// Gathers into `out` the spheres first..end - 1 (centres X, Y, Z and
// diameters D, indexed by sphere number) that lie within their largest reach
// of a partner of diameter at most d_other, widened by `slack`, from the box
// lo..hi; four spheres at a time, without a branch. Returns their count.
__attribute__((target_clones("avx", "default"))) std::int32_t near_box(
    const double* X, const double* Y, const double* Z, const double* D, std::int32_t first, std::int32_t end,
    const double lo[3], const double hi[3], double d_other, std::int32_t* out) {
  const double factor = static_cast<double>(0.6f) * reach_slack;
  const lanes4 zero = {0.0, 0.0, 0.0, 0.0};
  auto gap = [&](const double* p, double l, double h, lanes4& sq) {
    lanes4 v;
    __builtin_memcpy(&v, p, sizeof v);
    lanes4 g = l - v;
    g = g > zero ? g : zero;
    const lanes4 u = v - h;
    g = u > g ? u : g;
    sq = g * g;
  };
  std::int32_t n = 0;
  std::int32_t i = first;
  for (; i + 3 < end; i += 4) {
    lanes4 gx, gy, gz, d;
    gap(X + i, lo[0], hi[0], gx);
    gap(Y + i, lo[1], hi[1], gy);
    gap(Z + i, lo[2], hi[2], gz);
    __builtin_memcpy(&d, D + i, sizeof d);
    const lanes4 sum = (gx + gy) + gz;
    const lanes4 r = (d + d_other) * factor;
    const auto in = sum <= r * r;
    for (int l = 0; l < 4; ++l) {
      out[n] = i + l;
      n += static_cast<std::int32_t>(in[l] & 1);
    }
  }
  for (; i < end; ++i) {
    const double p[3] = {X[i], Y[i], Z[i]};
    const double r = pair_reach(D[i], d_other) * reach_slack;
    out[n] = i;
    n += box_distance_sq(p, lo, hi) <= r * r;
  }
  return n;
}

// Tests the spheres side[0..na - 1] (centres X, Y, Z and diameters D,
// indexed by sphere number) against the spheres hits[0..nb - 1] of a later
// group, whose centres and diameters bx, by, bz, bd stand side by side,
// padded to a multiple of four; appends each accepted pair to lower and
// higher. Four partners at a time are held to the widened reach of the pair,
// which few pass; those, gathered in cand, get the exact test as the scan
// over all pairs writes it. Built for the wider vector unit where the
// processor has one: the filter only chooses what the exact test sees.
__attribute__((target_clones("avx", "default"))) void facing_pairs(
    const double* X, const double* Y, const double* Z, const double* D, const std::int32_t* side, std::int32_t na,
    const double* bx, const double* by, const double* bz, const double* bd, const std::int32_t* hits, std::int32_t nb,
    std::int32_t* cand, std::vector<std::int32_t>& lower, std::vector<std::int32_t>& higher) {
  const double factor = static_cast<double>(0.6f) * reach_slack;
  for (std::int32_t k = 0; k < na; ++k) {
    const std::int32_t i = side[k];
    const double xi = X[i], yi = Y[i], zi = Z[i], di = D[i];
    std::int32_t nc = 0;
    for (std::int32_t h = 0; h < nb; h += 4) {
      lanes4 px, py, pz, pd;  // unaligned loads
      __builtin_memcpy(&px, bx + h, sizeof px);
      __builtin_memcpy(&py, by + h, sizeof py);
      __builtin_memcpy(&pz, bz + h, sizeof pz);
      __builtin_memcpy(&pd, bd + h, sizeof pd);
      const lanes4 ex = xi - px, ey = yi - py, ez = zi - pz;
      const lanes4 dsq = (ex * ex + ey * ey) + ez * ez;
      const lanes4 r = (di + pd) * factor;
      const auto le = dsq <= r * r;
      unsigned mask = static_cast<unsigned>((le[0] & 1) | (le[1] & 2) | (le[2] & 4) | (le[3] & 8));
      if (nb - h < 4) mask &= (1u << (nb - h)) - 1;
      while (mask != 0) {
        cand[nc++] = h + __builtin_ctz(mask);
        mask &= mask - 1;
      }
    }
    for (std::int32_t c = 0; c < nc; ++c) {
      const std::int32_t e = cand[c];
      // i < j: the groups stand in sphere order.
      if (pair_accepted(pair_reach(di, bd[e]), centre_distance_sq(xi - bx[e], yi - by[e], zi - bz[e]))) {
        lower.push_back(i);
        higher.push_back(hits[e]);
      }
    }
  }
}

void mxnb_overflow(model& m, std::int32_t new_count) {
  platform::write_free(m.io, platform::console, {"mxnb=", m.params.mxnb, "nnb=", new_count});
  platform::pause_run(m.io, "... mxnb too small ...");
}

template <class T>
void grow(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// A uniform grid over the bounding box of the spheres with cells of 0.8 times
// the largest diameter Dmax, which bins the spheres so that the groups near a
// group are found from the cells around its box.
struct search_grid {
  double x0 = 0.0, y0 = 0.0, z0 = 0.0, edge = 1.0, inv_edge = 1.0, dmax = 0.0;
  std::int64_t nx = 1, ny = 1, nz = 1;
};

std::int64_t clamp_cell(double t, std::int64_t n) {
  if (!(t > 0.0)) return 0;  // also an undefined t
  if (t >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<std::int64_t>(t);
}

// Forms the groups and bins spheres 1..np into the search grid (counting
// sort, ascending sphere number within a cell), keeping the group of each
// entry. Spheres with a coordinate that is not finite belong to no group and
// are not binned: their distance to any sphere is not finite, so they are
// never listed.
search_grid build_search_grid(model& m) {
  const sphere_state& s = m.spheres;
  particle_work& w = m.work;
  const std::int32_t np = s.np;
  const std::size_t n = static_cast<std::size_t>(np > 0 ? np : 0);
  grow(w.search_sphere_group, n + 1);
  grow(w.search_entry_group, n);
  grow(w.search_run_end, n);

  const double inf = std::numeric_limits<double>::infinity();
  double xmin = inf, ymin = inf, zmin = inf, xmax = -inf, ymax = -inf, zmax = -inf;
  double dmax = 0.0;
  std::size_t ng = 0;
  // Groups are counted first so that their storage is sized once.
  for (std::int32_t i = 1; i <= np; ++i) {
    const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
    const bool defined = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    w.search_sphere_group[static_cast<std::size_t>(i)] = defined ? 0 : -1;
    if (!defined) continue;
    if (i == 1 || w.search_sphere_group[static_cast<std::size_t>(i - 1)] < 0 ||
        s.sphere_clump(i) != s.sphere_clump(i - 1))
      ++ng;
  }
  grow(w.search_groups, ng);
  grow(w.search_group_seen, ng);
  sphere_group* groups = w.search_groups.data();
  std::int32_t* group_of = w.search_sphere_group.data();
  std::int32_t k = -1;
  for (std::int32_t i = 1; i <= np; ++i) {
    if (group_of[i] < 0) continue;
    const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i), d = s.sphere_d(i);
    if (k < 0 || groups[k].end != i || groups[k].clump != s.sphere_clump(i)) {
      ++k;
      groups[k] = {i, i, s.sphere_clump(i), 0.0, {x, y, z}, {x, y, z}};
    }
    sphere_group& gr = groups[k];
    gr.end = i + 1;
    if (d > gr.dmax) gr.dmax = d;
    gr.lo[0] = std::min(gr.lo[0], x), gr.hi[0] = std::max(gr.hi[0], x);
    gr.lo[1] = std::min(gr.lo[1], y), gr.hi[1] = std::max(gr.hi[1], y);
    gr.lo[2] = std::min(gr.lo[2], z), gr.hi[2] = std::max(gr.hi[2], z);
    group_of[i] = k;
  }
  for (std::size_t q = 0; q < ng; ++q) {
    const sphere_group& gr = groups[q];
    xmin = std::min(xmin, gr.lo[0]), xmax = std::max(xmax, gr.hi[0]);
    ymin = std::min(ymin, gr.lo[1]), ymax = std::max(ymax, gr.hi[1]);
    zmin = std::min(zmin, gr.lo[2]), zmax = std::max(zmax, gr.hi[2]);
    dmax = std::max(dmax, gr.dmax);
  }

  search_grid g;
  g.dmax = dmax;
  if (xmin <= xmax) g.x0 = xmin, g.y0 = ymin, g.z0 = zmin;
  const double sx = xmax - xmin, sy = ymax - ymin, sz = zmax - zmin;
  // With no positive diameter no pair can be listed; any edge will do.
  g.edge = dmax > 0.0 ? 0.8 * dmax : 1.0;
  auto along = [&](double span) {
    const double q = std::floor(span / g.edge) + 1.0;
    return q >= 1.0 ? q : 1.0;  // an empty or undefined span gives one cell
  };
  // Never more cells than a few per sphere: a wider edge only adds candidates.
  const double max_cells = 4.0 * static_cast<double>(n) + 125.0;
  if (!(along(sx) * along(sy) * along(sz) <= max_cells)) {
    double c = 1.0;
    while ((c + 1.0) * (c + 1.0) * (c + 1.0) <= max_cells) c += 1.0;
    const double span = std::max({sx, sy, sz});
    g.edge = std::max(g.edge, span / (c - 1.0));
  }
  g.nx = static_cast<std::int64_t>(along(sx));
  g.ny = static_cast<std::int64_t>(along(sy));
  g.nz = static_cast<std::int64_t>(along(sz));
  const std::size_t ncell = static_cast<std::size_t>(g.nx * g.ny * g.nz);

  // Sized for the largest grid at once, so that a bed that spreads out later
  // needs no new storage.
  grow(w.search_cell_start, static_cast<std::size_t>(max_cells) + 1);
  std::int32_t* start = w.search_cell_start.data();
  std::fill(start, start + ncell + 1, 0);
  // The cell of each binned sphere (scaled by the reciprocal edge: the
  // search only needs the same monotonic map for the spheres and for the
  // bounds of the boxes), kept for the second pass in the storage of the
  // near spheres, which is free until the search.
  g.inv_edge = 1.0 / g.edge;
  grow(w.search_hits, n + 1);
  std::int32_t* cell_of = w.search_hits.data();
  for (std::int32_t i = 1; i <= np; ++i) {
    if (group_of[i] < 0) continue;
    const std::int64_t cx = clamp_cell((s.sphere_x(i) - g.x0) * g.inv_edge, g.nx);
    const std::int64_t cy = clamp_cell((s.sphere_y(i) - g.y0) * g.inv_edge, g.ny);
    const std::int64_t cz = clamp_cell((s.sphere_z(i) - g.z0) * g.inv_edge, g.nz);
    const std::int32_t c = static_cast<std::int32_t>((cz * g.ny + cy) * g.nx + cx);
    cell_of[i] = c;
    start[c + 1] += 1;
  }
  for (std::size_t c = 0; c < ncell; ++c) start[c + 1] += start[c];
  for (std::int32_t i = 1; i <= np; ++i) {
    const std::int32_t grp = group_of[i];
    if (grp < 0) continue;
    w.search_entry_group[static_cast<std::size_t>(start[cell_of[i]]++)] = grp;
  }
  // start[c] now ends cell c; shift back so that it begins it.
  for (std::size_t c = ncell; c >= 1; --c) start[c] = start[c - 1];
  start[0] = 0;
  // Entries of one group mostly share cells and come in runs that the search
  // passes over at once.
  for (std::int32_t p = start[ncell] - 1; p >= 0; --p) {
    const std::size_t q = static_cast<std::size_t>(p);
    const bool run_goes_on = p + 1 < start[ncell] && w.search_entry_group[q + 1] == w.search_entry_group[q];
    w.search_run_end[q] = run_goes_on ? w.search_run_end[q + 1] : p + 1;
  }
  w.search_group_count = static_cast<std::int32_t>(ng);
  return g;
}

}  // namespace

namespace {

// Where the cells of the grid are and how many there are: the cells filled by
// the last binning can only be found again in the same storage.
std::array<std::uintptr_t, 7> grid_identity(cell_grid& g) {
  auto u = [](platform::index_t n) { return static_cast<std::uintptr_t>(n); };
  return {reinterpret_cast<std::uintptr_t>(g.cell_members.data()),
          reinterpret_cast<std::uintptr_t>(g.cell_count.data()),
          u(g.cell_members.size1()),
          u(g.cell_members.size2()),
          u(g.cell_members.size3()),
          u(g.cell_members.size4()),
          u(g.cell_count.size1() * g.cell_count.size2() * g.cell_count.size3())};
}

}  // namespace

void bin_spheres_in_cells(model& m) {
  platform::call_scope scope(m.io, "bin_spheres_in_cells");
  cell_grid& g = m.grid;
  const sphere_state& s = m.spheres;
  particle_work& w = m.work;
  // Only the binning writes the cells, so on the grid it binned last time the
  // cells it left empty are still empty: clearing the cells it filled clears
  // the grid. The grid holds many more cells than spheres.
  // The cells lie far apart in memory: each is fetched a few cells ahead.
  auto fetch_cell = [&g](std::int32_t ix, std::int32_t iy, std::int32_t iz) {
    if (ix < 1 || ix > g.grid_nx || iy < 1 || iy > g.grid_ny || iz < 1 || iz > g.grid_nz) return;
    __builtin_prefetch(&g.cell_members(ix, iy, iz, 1), 1);
    __builtin_prefetch(&g.cell_count(ix, iy, iz), 1);
  };
  constexpr std::size_t ahead = 8;
  if (w.binned_grid == grid_identity(g)) {
    const std::size_t nb = w.binned_cells.size();
    for (std::size_t k = 0; k < nb; k += 3) {
      if (k + 3 * ahead < nb)
        fetch_cell(w.binned_cells[k + 3 * ahead], w.binned_cells[k + 3 * ahead + 1], w.binned_cells[k + 3 * ahead + 2]);
      const std::int32_t ix = w.binned_cells[k], iy = w.binned_cells[k + 1], iz = w.binned_cells[k + 2];
      for (std::int32_t slot = 1; slot <= cell_slots_used; ++slot) g.cell_members(ix, iy, iz, slot) = 0;
      g.cell_count(ix, iy, iz) = 0;
    }
  } else {
    for (std::int32_t ix = 1; ix <= g.grid_nx; ++ix)
      for (std::int32_t iy = 1; iy <= g.grid_ny; ++iy)
        for (std::int32_t iz = 1; iz <= g.grid_nz; ++iz) {
          for (std::int32_t slot = 1; slot <= cell_slots_used; ++slot) g.cell_members(ix, iy, iz, slot) = 0;
          g.cell_count(ix, iy, iz) = 0;
        }
  }
  w.binned_cells.clear();
  const std::size_t room = 3 * static_cast<std::size_t>(s.np > 0 ? s.np : 0);
  if (w.binned_cells.capacity() < room) w.binned_cells.reserve(room);
  w.binned_grid = grid_identity(g);

  for (std::int32_t i = 1; i <= s.np; ++i) {
    g.sphere_cell_ix(i) = grid_cell_index(s.sphere_x(i), g.grid_x0, g.cell_size);
    g.sphere_cell_iy(i) = grid_cell_index(s.sphere_y(i), g.grid_y0, g.cell_size);
    g.sphere_cell_iz(i) = grid_cell_index(s.sphere_z(i), g.grid_z0, g.cell_size);
  }
  const std::int32_t np_ahead = s.np - static_cast<std::int32_t>(ahead);
  for (std::int32_t i = 1; i <= s.np; ++i) {
    if (i <= np_ahead) {
      const std::int32_t k = i + static_cast<std::int32_t>(ahead);
      fetch_cell(g.sphere_cell_ix(k), g.sphere_cell_iy(k), g.sphere_cell_iz(k));
    }
    const std::int32_t ix = g.sphere_cell_ix(i), iy = g.sphere_cell_iy(i), iz = g.sphere_cell_iz(i);
    // A sphere outside the grid is kept out of every cell, like one that
    // finds its cell full.
    if (ix < 1 || ix > g.grid_nx || iy < 1 || iy > g.grid_ny || iz < 1 || iz > g.grid_nz) continue;
    // The slots below the count are taken: start the look there.
    const std::int32_t taken = g.cell_count(ix, iy, iz);
    const std::int32_t from = taken >= 0 && taken < cell_slots_used ? taken + 1 : 1;
    for (std::int32_t slot = from; slot <= cell_slots_used; ++slot) {
      if (g.cell_members(ix, iy, iz, slot) == 0) {
        g.cell_members(ix, iy, iz, slot) = i;
        g.cell_count(ix, iy, iz) += 1;
        if (slot == 1) w.binned_cells.insert(w.binned_cells.end(), {ix, iy, iz});
        break;
      }
    }
  }
}

void sphere_sphere_list_all_pairs(model& m) {
  platform::call_scope scope(m.io, "sphere_sphere_list_all_pairs");
  const sphere_state& s = m.spheres;
  const std::int32_t np = s.np;
  rebuild_pair_list(
      sphere_pairs(m), m.work.scratch_partner, m.work.scratch_history,
      [&](std::int32_t i, auto& enter) {
        const double xi = s.sphere_x(i), yi = s.sphere_y(i), zi = s.sphere_z(i), di = s.sphere_d(i);
        const std::int32_t ci = s.sphere_clump(i);
        for (std::int32_t j = i + 1; j <= np; ++j) {
          if (s.sphere_clump(j) == ci) continue;
          const double dist_sq = centre_distance_sq(xi - s.sphere_x(j), yi - s.sphere_y(j), zi - s.sphere_z(j));
          if (pair_accepted(pair_reach(di, s.sphere_d(j)), dist_sq)) enter(j);
        }
      },
      [&](std::int32_t new_count) { mxnb_overflow(m, new_count); });
}

// The same list as the scan over all pairs, found group by group. Each group
// finds, in the cells around its box widened by its largest reach, the later
// groups of other clumps whose boxes lie within reach; of each such pair of
// groups only the spheres within reach of the other group's box are tested
// against each other. The accepted pairs are then regrouped by their lower
// sphere and entered in ascending order, as the scan over all pairs does.
void sphere_sphere_list(model& m) {
  platform::call_scope scope(m.io, "sphere_sphere_list");
  const search_grid g = build_search_grid(m);
  particle_work& w = m.work;
  const sphere_state& s = m.spheres;
  const std::int32_t* start = w.search_cell_start.data();
  const std::int32_t* entry_group = w.search_entry_group.data();
  const std::int32_t* run_end = w.search_run_end.data();
  const sphere_group* groups = w.search_groups.data();
  std::int32_t* seen = w.search_group_seen.data();
  const std::int32_t ng = w.search_group_count;
  // Indexed by sphere number; an empty array has no storage to index.
  auto numbered = [](const platform::vec1<double>& v) { return v.size() > 0 ? v.data() - 1 : nullptr; };
  const double* X = numbered(s.sphere_x);
  const double* Y = numbered(s.sphere_y);
  const double* Z = numbered(s.sphere_z);
  const double* D = numbered(s.sphere_d);
  const std::int32_t np = s.np;
  const std::size_t n = static_cast<std::size_t>(np > 0 ? np : 0);
  // A full list holds np * mxnb pairs; only a list that overflows (and
  // pauses) can need more room here.
  const std::size_t room = n * static_cast<std::size_t>(m.params.mxnb > 0 ? m.params.mxnb : 0);
  for (auto* v : {&w.found_lower, &w.found_higher, &w.owner_partners})
    if (v->capacity() < room) v->reserve(room);
  w.found_lower.clear();
  w.found_higher.clear();
  // Near groups of one group, and the spheres of a near group within reach
  // of its box: each at most one per group or sphere.
  grow(w.search_near, static_cast<std::size_t>(ng));
  std::int32_t* near = w.search_near.data();
  std::int32_t* hits = w.search_hits.data();
  std::size_t largest = 0;
  for (std::int32_t a = 0; a < ng; ++a)
    largest = std::max(largest, static_cast<std::size_t>(groups[a].end - groups[a].first));
  // The two sides of a pair of groups hold at most a group's spheres, and so
  // do the candidates of one sphere, which follow side a in storage.
  grow(w.search_side, 2 * largest + 4);
  std::int32_t* side_a = w.search_side.data();
  std::int32_t* cand = side_a + largest;
  grow(w.search_side_pos, 4 * largest + 12);
  double* bpos = w.search_side_pos.data();
  const double inf = std::numeric_limits<double>::infinity();
  std::fill(seen, seen + ng, -1);

  constexpr double slack = reach_slack;
  for (std::int32_t a = 0; a < ng; ++a) {
    const sphere_group& ga = groups[a];
    const double reach_any = pair_reach(ga.dmax, g.dmax) * slack;
    if (!(reach_any > 0.0)) continue;  // no partner can be listed
    const std::int64_t xa = clamp_cell((ga.lo[0] - reach_any - g.x0) * g.inv_edge, g.nx);
    const std::int64_t xb = clamp_cell((ga.hi[0] + reach_any - g.x0) * g.inv_edge, g.nx);
    const std::int64_t ya = clamp_cell((ga.lo[1] - reach_any - g.y0) * g.inv_edge, g.ny);
    const std::int64_t yb = clamp_cell((ga.hi[1] + reach_any - g.y0) * g.inv_edge, g.ny);
    const std::int64_t za = clamp_cell((ga.lo[2] - reach_any - g.z0) * g.inv_edge, g.nz);
    const std::int64_t zb = clamp_cell((ga.hi[2] + reach_any - g.z0) * g.inv_edge, g.nz);
    std::int32_t nnear = 0;
    for (std::int64_t z = za; z <= zb; ++z)
      for (std::int64_t y = ya; y <= yb; ++y) {
        const std::int64_t row = (z * g.ny + y) * g.nx;
        const std::int32_t end = start[row + xb + 1];
        for (std::int32_t q = start[row + xa]; q < end; q = run_end[q]) {
          const std::int32_t b = entry_group[q];
          if (b > a && seen[b] != a) {
            seen[b] = a;
            near[nnear++] = b;
          }
        }
      }

    for (std::int32_t k = 0; k < nnear; ++k) {
      const sphere_group& gb = groups[near[k]];
      if (gb.clump == ga.clump) continue;  // never listed
      const double reach = pair_reach(ga.dmax, gb.dmax) * slack;
      if (!(reach > 0.0)) continue;
      // Distance of the two boxes.
      double gap_sq = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double gap = std::max({0.0, gb.lo[c] - ga.hi[c], ga.lo[c] - gb.hi[c]});
        gap_sq += gap * gap;
      }
      if (gap_sq > reach * reach) continue;
      // Pairs of small groups are tested directly.
      if ((ga.end - ga.first) * (gb.end - gb.first) <= 16) {
        for (std::int32_t i = ga.first; i < ga.end; ++i)
          for (std::int32_t j = gb.first; j < gb.end; ++j) {
            const double dist_sq = centre_distance_sq(X[i] - X[j], Y[i] - Y[j], Z[i] - Z[j]);
            if (pair_accepted(pair_reach(D[i], D[j]), dist_sq)) {
              w.found_lower.push_back(i);
              w.found_higher.push_back(j);
            }
          }
        continue;
      }
      // Spheres of a within their reach of the box of b, and the box and
      // largest diameter of those; then the spheres of b within their reach
      // of that box. Only these can form pairs.
      const std::int32_t na = near_box(X, Y, Z, D, ga.first, ga.end, gb.lo, gb.hi, gb.dmax, side_a);
      if (na == 0) continue;
      double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
      double dmax_a = 0.0;
      for (std::int32_t k2 = 0; k2 < na; ++k2) {
        const std::int32_t i = side_a[k2];
        lo[0] = std::min(lo[0], X[i]), hi[0] = std::max(hi[0], X[i]);
        lo[1] = std::min(lo[1], Y[i]), hi[1] = std::max(hi[1], Y[i]);
        lo[2] = std::min(lo[2], Z[i]), hi[2] = std::max(hi[2], Z[i]);
        if (D[i] > dmax_a) dmax_a = D[i];
      }
      const std::int32_t nhit = near_box(X, Y, Z, D, gb.first, gb.end, lo, hi, dmax_a, hits);
      if (nhit == 0) continue;
      // Their centres and diameters side by side, padded to a multiple of
      // four with copies that the test passes over.
      double* bx = bpos;
      double* by = bx + (nhit + 3);
      double* bz = by + (nhit + 3);
      double* bd = bz + (nhit + 3);
      for (std::int32_t h = 0; h < nhit; ++h) {
        const std::int32_t j = hits[h];
        bx[h] = X[j], by[h] = Y[j], bz[h] = Z[j], bd[h] = D[j];
      }
      for (std::int32_t h = nhit; h % 4 != 0; ++h) {
        bx[h] = bx[nhit - 1], by[h] = by[nhit - 1];
        bz[h] = bz[nhit - 1], bd[h] = bd[nhit - 1];
      }
      facing_pairs(X, Y, Z, D, side_a, na, bx, by, bz, bd, hits, nhit, cand, w.found_lower, w.found_higher);
    }
  }

  // Regroup by lower sphere (counting sort); each sphere's few partners are
  // then put in ascending order. They come ascending from each near group,
  // and mostly from one.
  grow(w.owner_first, n + 2);
  std::int32_t* first = w.owner_first.data();
  std::fill(first, first + n + 2, 0);
  for (const std::int32_t i : w.found_lower) first[i + 1] += 1;
  for (std::size_t i = 1; i <= n + 1; ++i) first[i] += first[i - 1];
  w.owner_partners.resize(w.found_higher.size());
  for (std::size_t k = 0; k < w.found_lower.size(); ++k)
    w.owner_partners[static_cast<std::size_t>(first[w.found_lower[k]]++)] = w.found_higher[k];
  // first[i] now ends sphere i's partners, which begin where sphere i - 1's end.
  std::int32_t* partners = w.owner_partners.data();

  rebuild_pair_list(
      sphere_pairs(m), w.scratch_partner, w.scratch_history,
      [&](std::int32_t i, auto& enter) {
        std::int32_t* b = partners + first[i - 1];
        std::int32_t* e = partners + first[i];
        if (!std::is_sorted(b, e)) std::sort(b, e);
        for (const std::int32_t* j = b; j != e; ++j) enter(*j);
      },
      [&](std::int32_t new_count) { mxnb_overflow(m, new_count); },
      [&](std::int32_t i) { return first[i] - first[i - 1]; });
}

namespace {

// The distance e = sqrt(dx^2 + dz^2) of a sphere centre from the edge of a
// split-box side in the x-z plane becomes d when it is below R, strictly.
// With correctly rounded squares and root, e < R needs |dx| < R and |dz| < R,
// which spares the root for most spheres.
inline void edge_distance_within(double dx, double dz, double R, double& d) {
  if (!(std::abs(dx) < R && std::abs(dz) < R)) return;
  const double e = std::sqrt(dx * dx + dz * dz);
  if (e < R) d = e;
}

// The sphere-wall rebuild of both boxes: for every sphere the walls 1 to
// last_wall in ascending order, each listed when its distance from the
// sphere centre, distance(wall, x, y, z, R, g), is at most 1.2 R. A wall whose
// rule does not cover the sphere gives 10 R. gaps(x, y, z) gives the centre's
// distances from the box's wall planes; each wall's distance is one of them
// when its rule covers the sphere, or, at an edge, a distance that is
// accepted only when its plane's gap is below R. So a sphere of positive
// radius farther than 1.2 R from every plane lists no wall, and most spheres
// are passed by a few comparisons. Walls above 11 are not planes of either
// box: with such a wall every sphere takes its full rule.
template <class Gaps, class Distance>
void rebuild_sphere_wall_list(model& m, std::int32_t last_wall, Gaps&& gaps, Distance&& distance) {
  const sphere_state& s = m.spheres;
  wall_pair_list& l = m.wpairs;
  const pair_list_ref<5> list{&l.wpair_sphere, &l.wpair_wall, &l.nwnb, &l.n_wpair,
                              {&l.wpair_fn, &l.wpair_ft, &l.wpair_us_x, &l.wpair_us_y, &l.wpair_us_z},
                              s.np, m.params.maxnb_Wp};
  const bool planes_only = last_wall <= 11;
  rebuild_pair_list(
      list, m.work.scratch_partner, m.work.scratch_history,
      [&](std::int32_t i, auto& enter) {
        const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
        const double R = 0.5 * s.sphere_d(i);
        const double reach = 1.2f * R;
        const auto g = gaps(x, y, z);
        if (planes_only && R > 0) {
          bool near = false;  // also where a gap is undefined
          for (const double v : g) near |= !(v > reach);
          if (!near) return;
        }
        for (std::int32_t wall = 1; wall <= last_wall; ++wall)
          if (distance(wall, x, y, z, R, g) <= reach) enter(wall);
      },
      [&](std::int32_t) { platform::stop_run(m.io, "... maxnb_Wp is too small ..."); });
}

}  // namespace

void sphere_wall_list(model& m) {
  platform::call_scope scope(m.io, "sphere_wall_list");
  const wall_set& wl = m.walls;
  auto X = [&](int k) { return wl.xpoint(k); };
  auto Y = [&](int k) { return wl.ypoint(k); };
  auto Z = [&](int k) { return wl.zpoint(k); };
  auto gaps = [&](double x, double y, double z) {
    return std::array<double, 11>{
        std::abs(y - Y(1)), std::abs(y - Y(2)), std::abs(x - X(1)),
        std::abs(x - X(5)), std::abs(x - X(6)), std::abs(z - Z(1)),
        std::abs(z - Z(2)), std::abs(z - Z(3)), std::abs(x - X(3)),
        std::abs((x - X(3)) - wl.box_dx), std::abs(z - Z(4))};
  };
  // The deck's last two walls are never listed.
  rebuild_sphere_wall_list(m, wl.Nwall - 2, gaps,
                           [&](std::int32_t wall, double x, double, double z, double R, const auto& g) {
    if (wall > 11) {
      // No such wall: after the pause it is passed over, whatever the
      // sphere's size (NaN fails the distance test; 10 R = 0 would not).
      platform::pause_run(m.io, "Check wall number (Nwall=10?) please!");
      return std::numeric_limits<double>::quiet_NaN();
    }
    double d = 10 * R;  // never accepted
    switch (wall) {
      case 1:
        if (Z(1) <= z && z <= Z(2)) d = g[0];
        break;
      case 2:
        if (Z(1) <= z && z <= Z(2)) d = g[1];
        break;
      case 3:
        if (Z(1) <= z && z <= Z(5))
          d = g[2];
        else if (Z(5) <= z && z <= Z(2))
          d = g[3];
        break;
      case 4:
        d = g[4];
        break;
      case 5:
        d = g[5];
        break;
      case 6:
        if (X(5) <= x && x <= X(5) + (0.5 * wl.box_lx - wl.box_dx) * 0.5) d = g[6];
        break;
      case 7:
        if (X(3) + wl.box_dx <= x && x <= X(2)) d = g[6];
        break;
      case 8:
        if (X(3) <= x && x <= X(3) + wl.box_dx) d = g[7];
        break;
      case 9:
        if (Z(3) <= z && z <= Z(2) && X(5) <= x && x <= X(3)) d = g[8];
        break;
      case 10:
        if (z >= Z(3) && x >= X(3) + wl.box_dx) d = g[9];
        break;
      case 11:
        d = g[10];
        break;
    }
    return d;
  });
}

// The split box: walls 1 to 3 and 5 bound the whole box; 4 is the lower
// box's side x = X6 up to the split level Z8 and 7 the upper box's side
// x = X7 down to Z7, each ending in an edge that reaches a sphere closer than
// its radius; 6 is the top, 8 the platen, 9 the upper box's side x = X8, 10
// and 11 the ledges 0.02 m below and above the split. Walls above 11 do not
// exist in this box: they are never listed.
void sphere_wall_list_splitbox(model& m) {
  platform::call_scope scope(m.io, "sphere_wall_list_splitbox");
  const wall_set& wl = m.walls;
  auto X = [&](int k) { return wl.xpoint(k); };
  auto Y = [&](int k) { return wl.ypoint(k); };
  auto Z = [&](int k) { return wl.zpoint(k); };
  auto gaps = [&](double x, double y, double z) {
    return std::array<double, 11>{
        std::abs(y - Y(1)), std::abs(y - Y(2)), std::abs(x - X(1)),
        std::abs(x - X(6)), std::abs(z - Z(1)), std::abs(z - Z(2)),
        std::abs(x - X(7)), std::abs(z - Z(3)), std::abs(x - X(8)),
        std::abs((0.02f - Z(8)) + z), std::abs((z - 0.02f) - Z(7))};
  };
  rebuild_sphere_wall_list(m, std::min(wl.Nwall, 11), gaps,
                           [&](std::int32_t wall, double x, double, double z, double R, const auto& g) {
    double d = 10 * R;  // never accepted
    switch (wall) {
      case 1:
        d = g[0];
        break;
      case 2:
        d = g[1];
        break;
      case 3:
        d = g[2];
        break;
      case 4:
        if (z <= Z(8))
          d = g[3];
        else
          edge_distance_within(X(6) - x, Z(8) - z, R, d);
        break;
      case 5:
        d = g[4];
        break;
      case 6:
        if (X(5) <= x && x <= X(2)) d = g[5];
        break;
      case 7:
        if (z >= Z(7))
          d = g[6];
        else
          edge_distance_within(X(7) - x, Z(7) - z, R, d);
        break;
      case 8:
        if (X(3) <= x && x <= X(3) + 10 * wl.box_dx) d = g[7];
        break;
      case 9:
        if (z >= Z(8) - 0.1f && x < X(8)) d = g[8];
        break;
      case 10:
        if (x >= X(6)) d = g[9];
        break;
      case 11:
        if (x <= X(7)) d = g[10];
        break;
    }
    return d;
  });
}
