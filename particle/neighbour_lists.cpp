// Neighbour lists of the spheres: the cell binning used by the sphere-beam
// search, the sphere-sphere list and the sphere-wall list of the track box.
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

// True when dist_sq lies so far beyond reach^2 that the exact test above must
// fail whatever the rounding of the square root; saves the root for most of
// the candidates. Tiny or undefined reaches are left to the exact test.
inline bool surely_out_of_reach(double reach, double dist_sq) {
  const double reach_sq = reach * reach;
  return reach_sq > 1e-200 && dist_sq > reach_sq * 1.000000001;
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
// the largest diameter Dmax. A sphere i can only be listed with spheres whose
// centres lie within its largest reach (D_i + Dmax) * 0.6 on every axis, so
// it searches the box of cells that this reach spans around its centre.
struct search_grid {
  double x0 = 0.0, y0 = 0.0, z0 = 0.0, edge = 1.0, dmax = 0.0;
  std::int64_t nx = 1, ny = 1, nz = 1;
};

std::int64_t clamp_cell(double t, std::int64_t n) {
  if (!(t > 0.0)) return 0;  // also an undefined t
  if (t >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<std::int64_t>(t);
}

// Bins spheres 1..np into the search grid (counting sort, ascending sphere
// number within a cell). Spheres with a coordinate that is not finite are not
// binned: their distance to any sphere is not finite, so they are never listed.
search_grid build_search_grid(model& m) {
  const sphere_state& s = m.spheres;
  particle_work& w = m.work;
  const std::int32_t np = s.np;
  const std::size_t n = static_cast<std::size_t>(np > 0 ? np : 0);
  grow(w.search_sphere_cell, n + 1);
  grow(w.search_cell_spheres, n);
  grow(w.search_pos, 4 * n);
  grow(w.search_clump, n);
  grow(w.search_run_end, n);

  const double inf = std::numeric_limits<double>::infinity();
  double xmin = inf, ymin = inf, zmin = inf, xmax = -inf, ymax = -inf, zmax = -inf;
  double dmax = 0.0;
  for (std::int32_t i = 1; i <= np; ++i) {
    const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) continue;
    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    zmin = std::min(zmin, z), zmax = std::max(zmax, z);
    if (s.sphere_d(i) > dmax) dmax = s.sphere_d(i);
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
    double k = 1.0;
    while ((k + 1.0) * (k + 1.0) * (k + 1.0) <= max_cells) k += 1.0;
    const double span = std::max({sx, sy, sz});
    g.edge = std::max(g.edge, span / (k - 1.0));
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
  for (std::int32_t i = 1; i <= np; ++i) {
    const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
    std::int32_t c = -1;
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
      const std::int64_t cx = clamp_cell((x - g.x0) / g.edge, g.nx);
      const std::int64_t cy = clamp_cell((y - g.y0) / g.edge, g.ny);
      const std::int64_t cz = clamp_cell((z - g.z0) / g.edge, g.nz);
      c = static_cast<std::int32_t>((cz * g.ny + cy) * g.nx + cx);
      start[c + 1] += 1;
    }
    w.search_sphere_cell[static_cast<std::size_t>(i)] = c;
  }
  for (std::size_t c = 0; c < ncell; ++c) start[c + 1] += start[c];
  for (std::int32_t i = 1; i <= np; ++i) {
    const std::int32_t c = w.search_sphere_cell[static_cast<std::size_t>(i)];
    if (c < 0) continue;
    const std::size_t p = static_cast<std::size_t>(start[c]++);
    w.search_cell_spheres[p] = i;
    w.search_pos[4 * p] = s.sphere_x(i);
    w.search_pos[4 * p + 1] = s.sphere_y(i);
    w.search_pos[4 * p + 2] = s.sphere_z(i);
    w.search_pos[4 * p + 3] = s.sphere_d(i);
    w.search_clump[p] = s.sphere_clump(i);
  }
  // start[c] now ends cell c; shift back so that it begins it.
  for (std::size_t c = ncell; c >= 1; --c) start[c] = start[c - 1];
  start[0] = 0;
  // The members of a clump are numbered in a row and mostly share cells, so
  // entries of one clump come in runs that the search can skip at once.
  for (std::int32_t p = start[ncell] - 1; p >= 0; --p) {
    const std::size_t q = static_cast<std::size_t>(p);
    const bool run_goes_on = p + 1 < start[ncell] && w.search_clump[q + 1] == w.search_clump[q];
    w.search_run_end[q] = run_goes_on ? w.search_run_end[q + 1] : p + 1;
  }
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
  if (w.binned_grid == grid_identity(g)) {
    for (std::size_t k = 0; k < w.binned_cells.size(); k += 3) {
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
    const std::int32_t ix = grid_cell_index(s.sphere_x(i), g.grid_x0, g.cell_size);
    const std::int32_t iy = grid_cell_index(s.sphere_y(i), g.grid_y0, g.cell_size);
    const std::int32_t iz = grid_cell_index(s.sphere_z(i), g.grid_z0, g.cell_size);
    g.sphere_cell_ix(i) = ix;
    g.sphere_cell_iy(i) = iy;
    g.sphere_cell_iz(i) = iz;
    // A sphere outside the grid is kept out of every cell, like one that
    // finds its cell full.
    if (ix < 1 || ix > g.grid_nx || iy < 1 || iy > g.grid_ny || iz < 1 || iz > g.grid_nz) continue;
    for (std::int32_t slot = 1; slot <= cell_slots_used; ++slot) {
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

// The same list as the scan over all pairs, found through the search grid.
// Every pair of binned spheres is tested once, by the sphere that comes first
// in the search order (cells in order, then the entries of a cell): its box of
// cells within its largest reach holds the other sphere, so it scans only the
// entries after its own. The accepted pairs are then regrouped by their lower
// sphere and entered in ascending order, as the scan over all pairs does.
void sphere_sphere_list(model& m) {
  platform::call_scope scope(m.io, "sphere_sphere_list");
  const search_grid g = build_search_grid(m);
  particle_work& w = m.work;
  const std::int32_t* start = w.search_cell_start.data();
  const std::int32_t* members = w.search_cell_spheres.data();
  const double* pos = w.search_pos.data();
  const std::int32_t* clump = w.search_clump.data();
  const std::int32_t* run_end = w.search_run_end.data();
  const std::int32_t np = m.spheres.np;
  const std::size_t n = static_cast<std::size_t>(np > 0 ? np : 0);
  // A full list holds np * mxnb pairs; only a list that overflows (and
  // pauses) can need more room here.
  const std::size_t room = n * static_cast<std::size_t>(m.params.mxnb > 0 ? m.params.mxnb : 0);
  for (auto* v : {&w.found_lower, &w.found_higher, &w.owner_partners})
    if (v->capacity() < room) v->reserve(room);
  w.found_lower.clear();
  w.found_higher.clear();

  for (std::int64_t cz = 0; cz < g.nz; ++cz)
    for (std::int64_t cy = 0; cy < g.ny; ++cy)
      for (std::int64_t cx = 0; cx < g.nx; ++cx) {
        const std::int64_t cell = (cz * g.ny + cy) * g.nx + cx;
        for (std::int32_t p = start[cell]; p < start[cell + 1]; ++p) {
          const double* a = pos + 4 * p;
          const double xi = a[0], yi = a[1], zi = a[2], di = a[3];
          // Rounding is monotonic, so no reach of this sphere exceeds
          // pair_reach(D_i, Dmax), and no listed pair is farther apart on an
          // axis than its centre distance; the factor covers the rounding of
          // the box corners.
          const double reach = pair_reach(di, g.dmax) * 1.000001;
          if (!(reach > 0.0)) continue;  // no partner can be listed
          const std::int64_t xa = clamp_cell((xi - reach - g.x0) / g.edge, g.nx);
          const std::int64_t xb = clamp_cell((xi + reach - g.x0) / g.edge, g.nx);
          const std::int64_t ya = clamp_cell((yi - reach - g.y0) / g.edge, g.ny);
          const std::int64_t yb = clamp_cell((yi + reach - g.y0) / g.edge, g.ny);
          const std::int64_t zb = clamp_cell((zi + reach - g.z0) / g.edge, g.nz);
          const std::int32_t ci = clump[p];
          // Rows of the box from the sphere's own row on; the cells xa..xb of
          // a row hold consecutive entries, and in the own row only the
          // entries after this one come later in the search order.
          for (std::int64_t z = cz; z <= zb; ++z)
            for (std::int64_t y = z == cz ? cy : ya; y <= yb; ++y) {
              const std::int64_t row = (z * g.ny + y) * g.nx;
              const std::int32_t end = start[row + xb + 1];
              for (std::int32_t q = (z == cz && y == cy) ? p + 1 : start[row + xa]; q < end; ++q) {
                if (clump[q] == ci) {  // never listed, nor the rest of its run
                  q = run_end[q] - 1;
                  continue;
                }
                const double* b = pos + 4 * q;
                if (surely_out_of_reach(pair_reach(di, b[3]), centre_distance_sq(xi - b[0], yi - b[1], zi - b[2])))
                  continue;
                // The exact test as the scan over all pairs writes it, from
                // the lower-numbered sphere.
                const bool a_lower = members[p] < members[q];
                const double* lo = a_lower ? a : b;
                const double* hi = a_lower ? b : a;
                if (pair_accepted(pair_reach(lo[3], hi[3]),
                                  centre_distance_sq(lo[0] - hi[0], lo[1] - hi[1], lo[2] - hi[2]))) {
                  w.found_lower.push_back(a_lower ? members[p] : members[q]);
                  w.found_higher.push_back(a_lower ? members[q] : members[p]);
                }
              }
            }
        }
      }

  // Regroup by lower sphere (counting sort); each sphere's few partners are
  // then put in ascending order.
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
        std::sort(b, e);
        for (const std::int32_t* j = b; j != e; ++j) enter(*j);
      },
      [&](std::int32_t new_count) { mxnb_overflow(m, new_count); });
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
// sphere centre, distance(wall, x, y, z, R), is at most 1.2 R. A wall whose
// rule does not cover the sphere gives 10 R.
template <class Distance>
void rebuild_sphere_wall_list(model& m, std::int32_t last_wall, Distance&& distance) {
  const sphere_state& s = m.spheres;
  wall_pair_list& l = m.wpairs;
  const pair_list_ref<5> list{&l.wpair_sphere, &l.wpair_wall, &l.nwnb, &l.n_wpair,
                              {&l.wpair_fn, &l.wpair_ft, &l.wpair_us_x, &l.wpair_us_y, &l.wpair_us_z},
                              s.np, m.params.maxnb_Wp};
  rebuild_pair_list(
      list, m.work.scratch_partner, m.work.scratch_history,
      [&](std::int32_t i, auto& enter) {
        const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
        const double R = 0.5 * s.sphere_d(i);
        for (std::int32_t wall = 1; wall <= last_wall; ++wall)
          if (distance(wall, x, y, z, R) <= 1.2f * R) enter(wall);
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
  // The deck's last two walls are never listed.
  rebuild_sphere_wall_list(m, wl.Nwall - 2, [&](std::int32_t wall, double x, double y, double z, double R) {
    double d = 10 * R;  // never accepted
    if (wall > 11) {
      platform::pause_run(m.io, "Check wall number (Nwall=10?) please!");
      return d;
    }
    switch (wall) {
      case 1:
        if (Z(1) <= z && z <= Z(2)) d = std::abs(y - Y(1));
        break;
      case 2:
        if (Z(1) <= z && z <= Z(2)) d = std::abs(y - Y(2));
        break;
      case 3:
        if (Z(1) <= z && z <= Z(5))
          d = std::abs(x - X(1));
        else if (Z(5) <= z && z <= Z(2))
          d = std::abs(x - X(5));
        break;
      case 4:
        d = std::abs(x - X(6));
        break;
      case 5:
        d = std::abs(z - Z(1));
        break;
      case 6:
        if (X(5) <= x && x <= X(5) + (0.5 * wl.box_lx - wl.box_dx) * 0.5) d = std::abs(z - Z(2));
        break;
      case 7:
        if (X(3) + wl.box_dx <= x && x <= X(2)) d = std::abs(z - Z(2));
        break;
      case 8:
        if (X(3) <= x && x <= X(3) + wl.box_dx) d = std::abs(z - Z(3));
        break;
      case 9:
        if (Z(3) <= z && z <= Z(2) && X(5) <= x && x <= X(3)) d = std::abs(x - X(3));
        break;
      case 10:
        if (z >= Z(3) && x >= X(3) + wl.box_dx) d = std::abs((x - X(3)) - wl.box_dx);
        break;
      case 11:
        d = std::abs(z - Z(4));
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
  rebuild_sphere_wall_list(m, std::min(wl.Nwall, 11), [&](std::int32_t wall, double x, double y, double z, double R) {
    double d = 10 * R;  // never accepted
    switch (wall) {
      case 1:
        d = std::abs(y - Y(1));
        break;
      case 2:
        d = std::abs(y - Y(2));
        break;
      case 3:
        d = std::abs(x - X(1));
        break;
      case 4:
        if (z <= Z(8))
          d = std::abs(x - X(6));
        else
          edge_distance_within(X(6) - x, Z(8) - z, R, d);
        break;
      case 5:
        d = std::abs(z - Z(1));
        break;
      case 6:
        if (X(5) <= x && x <= X(2)) d = std::abs(z - Z(2));
        break;
      case 7:
        if (z >= Z(7))
          d = std::abs(x - X(7));
        else
          edge_distance_within(X(7) - x, Z(7) - z, R, d);
        break;
      case 8:
        if (X(3) <= x && x <= X(3) + 10 * wl.box_dx) d = std::abs(z - Z(3));
        break;
      case 9:
        if (z >= Z(8) - 0.1f && x < X(8)) d = std::abs(x - X(8));
        break;
      case 10:
        if (x >= X(6)) d = std::abs((0.02f - Z(8)) + z);
        break;
      case 11:
        if (x <= X(7)) d = std::abs((z - 0.02f) - Z(7));
        break;
    }
    return d;
  });
}
