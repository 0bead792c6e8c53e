// Neighbour lists of the spheres: the cell binning used by the sphere-beam
// search, the sphere-sphere list and the sphere-wall list of the track box.
//
// A list holds every pair close enough to touch before the next rebuild (a
// margin of 20 % on the contact distance); its entries carry the contact
// history, which the rebuild hands over to the pairs found again.
#include <algorithm>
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
  if (w.candidates.capacity() < n) w.candidates.reserve(n);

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
  return g;
}

}  // namespace

void bin_spheres_in_cells(model& m) {
  platform::call_scope scope(m.io, "bin_spheres_in_cells");
  cell_grid& g = m.grid;
  const sphere_state& s = m.spheres;
  for (std::int32_t ix = 1; ix <= g.grid_nx; ++ix)
    for (std::int32_t iy = 1; iy <= g.grid_ny; ++iy)
      for (std::int32_t iz = 1; iz <= g.grid_nz; ++iz) {
        for (std::int32_t slot = 1; slot <= cell_slots_used; ++slot) g.cell_members(ix, iy, iz, slot) = 0;
        g.cell_count(ix, iy, iz) = 0;
      }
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

// The same list as the scan over all pairs, found through the search grid:
// each sphere's accepted partners are gathered from the cells within its
// largest reach with the same acceptance test, then entered in ascending order.
void sphere_sphere_list(model& m) {
  platform::call_scope scope(m.io, "sphere_sphere_list");
  const sphere_state& s = m.spheres;
  const search_grid g = build_search_grid(m);
  particle_work& w = m.work;
  const std::int32_t* start = w.search_cell_start.data();
  const std::int32_t* members = w.search_cell_spheres.data();
  const double* pos = w.search_pos.data();
  const std::int32_t* clump = w.search_clump.data();
  std::vector<std::int32_t>& accepted = w.candidates;

  rebuild_pair_list(
      sphere_pairs(m), w.scratch_partner, w.scratch_history,
      [&](std::int32_t i, auto& enter) {
        if (w.search_sphere_cell[static_cast<std::size_t>(i)] < 0) return;
        const double xi = s.sphere_x(i), yi = s.sphere_y(i), zi = s.sphere_z(i), di = s.sphere_d(i);
        // Rounding is monotonic, so no reach of sphere i exceeds
        // pair_reach(D_i, Dmax), and no listed pair is farther apart on an
        // axis than its centre distance; the factor covers the rounding of
        // the box corners.
        const double reach = pair_reach(di, g.dmax) * 1.000001;
        if (!(reach > 0.0)) return;  // no partner can be listed
        const std::int64_t xa = clamp_cell((xi - reach - g.x0) / g.edge, g.nx);
        const std::int64_t xb = clamp_cell((xi + reach - g.x0) / g.edge, g.nx);
        const std::int64_t ya = clamp_cell((yi - reach - g.y0) / g.edge, g.ny);
        const std::int64_t yb = clamp_cell((yi + reach - g.y0) / g.edge, g.ny);
        const std::int64_t za = clamp_cell((zi - reach - g.z0) / g.edge, g.nz);
        const std::int64_t zb = clamp_cell((zi + reach - g.z0) / g.edge, g.nz);
        const std::int32_t ci = s.sphere_clump(i);
        accepted.clear();
        for (std::int64_t z = za; z <= zb; ++z)
          for (std::int64_t y = ya; y <= yb; ++y) {
            // Cells xa..xb of a row hold consecutive search entries.
            const std::int64_t row = (z * g.ny + y) * g.nx;
            const std::int32_t end = start[row + xb + 1];
            for (std::int32_t p = start[row + xa]; p < end; ++p) {
              if (members[p] <= i || clump[p] == ci) continue;
              const double* q = pos + 4 * p;
              const double dist_sq = centre_distance_sq(xi - q[0], yi - q[1], zi - q[2]);
              const double reach_ij = pair_reach(di, q[3]);
              if (surely_out_of_reach(reach_ij, dist_sq)) continue;
              if (pair_accepted(reach_ij, dist_sq)) accepted.push_back(members[p]);
            }
          }
        std::sort(accepted.begin(), accepted.end());
        for (std::int32_t j : accepted) enter(j);
      },
      [&](std::int32_t new_count) { mxnb_overflow(m, new_count); });
}

void sphere_wall_list(model& m) {
  platform::call_scope scope(m.io, "sphere_wall_list");
  const sphere_state& s = m.spheres;
  const wall_set& wl = m.walls;
  wall_pair_list& l = m.wpairs;
  const pair_list_ref<5> list{&l.wpair_sphere, &l.wpair_wall, &l.nwnb, &l.n_wpair,
                              {&l.wpair_fn, &l.wpair_ft, &l.wpair_us_x, &l.wpair_us_y, &l.wpair_us_z},
                              s.np, m.params.maxnb_Wp};
  const std::int32_t last_wall = wl.Nwall - 2;  // the deck's last two walls are never listed
  auto X = [&](int k) { return wl.xpoint(k); };
  auto Y = [&](int k) { return wl.ypoint(k); };
  auto Z = [&](int k) { return wl.zpoint(k); };

  rebuild_pair_list(
      list, m.work.scratch_partner, m.work.scratch_history,
      [&](std::int32_t i, auto& enter) {
        const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
        const double R = 0.5 * s.sphere_d(i);
        for (std::int32_t wall = 1; wall <= last_wall; ++wall) {
          if (wall > 11) {
            platform::pause_run(m.io, "Check wall number (Nwall=10?) please!");
            continue;
          }
          double d = 10 * R;  // never accepted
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
          if (d <= 1.2f * R) enter(wall);
        }
      },
      [&](std::int32_t) { platform::stop_run(m.io, "... maxnb_Wp is too small ..."); });
}
