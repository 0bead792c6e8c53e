// The clump builder of a fresh start: the clump templates of clump.dat become
// the spheres of the bed, every clump gets its mass, mass centre and moments
// of inertia from an integration over cubic cells, and the report
// Masscenter.dat records them next to the analytical mass.
//
// The cell integration, the identity orientation and the widening of the
// cell-grid box are shared with the restart, which rebuilds its clumps the
// same way.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "platform/numeric.hpp"

namespace {

constexpr int clump_unit = 50;
constexpr int report_unit = 77;
constexpr const char* clump_file = "clump.dat";
constexpr std::int32_t fresh_clumps = 747;
constexpr platform::index_t template_entries = 60000;

std::string show(double v) { return platform::real_text(v); }

[[noreturn]] void reject_clumps(model& m, const std::string& what) {
  platform::reject_input(m.io, std::string(clump_file) + ", " + what);
}

// A record-26 value truncated toward zero; one that no 32-bit integer holds
// cannot number spheres.
std::int32_t truncate_offset(model& m, double v, const char* which) {
  if (!(v > -2147483649.0 && v < 2147483648.0))
    platform::reject_input(m.io, std::string("Vorlandeck.inp, record 26: the ") + which + " numbering offset " +
                                     show(v) + " is not a sphere count");
  return platform::trunc32(v);
}

// One member sphere as the integration sees it.
struct member {
  double x, y, z, r;
};

// A run of cells l = lo..hi along the innermost axis.
struct cell_run {
  std::int64_t lo, hi;
};

// The cells of one clump: box, edge h, counts and cell-centre coordinates.
struct cell_box {
  double xmin, ymin, zmin, h;
  std::int64_t nx, ny, nz;
  double centre_x(std::int64_t i) const { return xmin + (static_cast<double>(i) - 0.5) * h; }
  double centre_y(std::int64_t j) const { return ymin + (static_cast<double>(j) - 0.5) * h; }
  double centre_z(std::int64_t l) const { return zmin + (static_cast<double>(l) - 0.5) * h; }
};

// Cells per axis; a count beyond any storage (a member far smaller than the
// clump) is reported as -1.
std::int64_t cells_along(double lo, double hi, double h) {
  const double n = (hi - lo) / h + 1;
  if (!(n >= 1)) return 0;
  if (!(n < 0x1p40)) return -1;
  return static_cast<std::int64_t>(n);
}

// The cells of row (i, j) that lie inside the clump, as runs in ascending l.
//
// A cell is inside when some member holds its centre strictly within its
// radius: r > sqrt(dx*dx + dy*dy + dz*dz). Along a row dx and dy are fixed,
// and because every rounding step of that test is monotone in |dz|, the cells
// a member holds form one run. The run is first estimated from the sphere
// and then trimmed and extended by the exact test at its ends, so the union
// of the runs is exactly the set of cells the cell-by-cell test would find.
class row_scanner {
 public:
  row_scanner(const std::vector<member>& mem, const cell_box& box) : mem_(mem), box_(box) {
    zc_.resize(static_cast<std::size_t>(box.nz) + 1);
    for (std::int64_t l = 1; l <= box.nz; ++l) zc_[static_cast<std::size_t>(l)] = box.centre_z(l);
    const std::size_t n = mem.size();
    r2_.resize(n);
    mid_.resize(n);
    dxx_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      r2_[k] = mem[k].r * mem[k].r;
      mid_[k] = (mem[k].z - box.zmin) / box.h + 0.5;
    }
    slab_.reserve(n);
    runs_.reserve(n);
  }

  const std::vector<double>& z_centres() const { return zc_; }

  // Members whose radius reaches the slab of cells with index i.
  void enter_slab(std::int64_t i) {
    const double x = box_.centre_x(i);
    slab_.clear();
    for (std::size_t k = 0; k < mem_.size(); ++k) {
      const double dx = x - mem_[k].x;
      dxx_[k] = dx * dx;
      // The distance is never below |dx|: a member beyond its radius in x
      // holds no cell of the slab (the margin keeps the test on the safe side).
      if (dxx_[k] < r2_[k] * (1 + 1e-9)) slab_.push_back(k);
    }
  }

  // Merged runs of inside cells of row j of the current slab.
  const std::vector<cell_run>& row(std::int64_t j) {
    const double y = box_.centre_y(j);
    runs_.clear();
    for (std::size_t k : slab_) {
      const double dy = y - mem_[k].y;
      const double s = dxx_[k] + dy * dy;
      if (s >= r2_[k] * (1 + 1e-9)) continue;
      cell_run run;
      if (member_run(k, s, run)) runs_.push_back(run);
    }
    // Sort by start (few runs) and merge overlapping or touching runs.
    for (std::size_t a = 1; a < runs_.size(); ++a)
      for (std::size_t b = a; b > 0 && runs_[b].lo < runs_[b - 1].lo; --b) std::swap(runs_[b], runs_[b - 1]);
    std::size_t out = 0;
    for (std::size_t a = 0; a < runs_.size(); ++a) {
      if (out > 0 && runs_[a].lo <= runs_[out - 1].hi + 1)
        runs_[out - 1].hi = std::max(runs_[out - 1].hi, runs_[a].hi);
      else
        runs_[out++] = runs_[a];
    }
    runs_.resize(out);
    return runs_;
  }

 private:
  bool holds(std::size_t k, double s, std::int64_t l) const {
    const double dz = zc_[static_cast<std::size_t>(l)] - mem_[k].z;
    return mem_[k].r > std::sqrt(s + dz * dz);
  }

  // The run of member k in a row at squared lateral distance s. The estimate
  // takes the cells whose centres lie strictly within the sphere; the exact
  // test then moves either end by the cells that rounding puts on the other
  // side.
  bool member_run(std::size_t k, double s, cell_run& run) const {
    const double half = std::sqrt(std::max(0.0, r2_[k] - s)) / box_.h;
    const double n = static_cast<double>(box_.nz);
    double lo_est = std::floor(mid_[k] - half) + 1, hi_est = std::ceil(mid_[k] + half) - 1;
    if (lo_est > hi_est) lo_est = hi_est = std::floor(mid_[k] + 0.5);
    std::int64_t lo = static_cast<std::int64_t>(std::clamp(lo_est, 1.0, n));
    std::int64_t hi = static_cast<std::int64_t>(std::clamp(hi_est, 1.0, n));
    while (lo <= hi && !holds(k, s, lo)) ++lo;
    while (hi >= lo && !holds(k, s, hi)) --hi;
    if (lo > hi) return false;
    while (lo > 1 && holds(k, s, lo - 1)) --lo;
    while (hi < box_.nz && holds(k, s, hi + 1)) ++hi;
    run = {lo, hi};
    return true;
  }

  const std::vector<member>& mem_;
  const cell_box& box_;
  std::vector<double> zc_;
  std::vector<double> r2_, mid_, dxx_;
  std::vector<std::size_t> slab_;
  std::vector<cell_run> runs_;
};

// Both passes over the cells of one clump, x outermost and z innermost, in
// the order of summation of the cell-by-cell integration.
void integrate_cells(clump_state& c, std::int32_t icl, const std::vector<member>& mem, const cell_box& box,
                     std::int64_t rows, double dm) {
  row_scanner scan(mem, box);
  const std::vector<double>& zc = scan.z_centres();
  std::vector<double> dm_z(static_cast<std::size_t>(box.nz) + 1);
  for (std::int64_t l = 1; l <= box.nz; ++l) dm_z[static_cast<std::size_t>(l)] = dm * zc[static_cast<std::size_t>(l)];

  // First pass: mass and first moments. The runs of every row are kept for
  // the second pass, which visits the same cells.
  std::vector<cell_run> runs;
  std::vector<std::size_t> row_end;  // runs of row (i, j) end at row_end[(i-1) ny + j]
  row_end.reserve(static_cast<std::size_t>(rows) + 1);
  row_end.push_back(0);
  double mass = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
  for (std::int64_t i = 1; i <= box.nx; ++i) {
    scan.enter_slab(i);
    const double dm_x = dm * box.centre_x(i);
    for (std::int64_t j = 1; j <= box.ny; ++j) {
      const std::vector<cell_run>& row = scan.row(j);
      runs.insert(runs.end(), row.begin(), row.end());
      row_end.push_back(runs.size());
      if (row.empty()) continue;
      const double dm_y = dm * box.centre_y(j);
      for (const cell_run& r : row)
        for (std::int64_t l = r.lo; l <= r.hi; ++l) {
          mass += dm;
          sx += dm_x;
          sy += dm_y;
          sz += dm_z[static_cast<std::size_t>(l)];
        }
    }
  }
  const double xc = sx / mass, yc = sy / mass, zc0 = sz / mass;
  c.clump_x(icl) = xc;
  c.clump_y(icl) = yc;
  c.clump_z(icl) = zc0;

  // Second pass over the same cells: the mass again and the moments about
  // the axes through the mass centre parallel to the template axes.
  std::vector<double> dz2(static_cast<std::size_t>(box.nz) + 1);
  for (std::int64_t l = 1; l <= box.nz; ++l) {
    const double dz = zc[static_cast<std::size_t>(l)] - zc0;
    dz2[static_cast<std::size_t>(l)] = dz * dz;
  }
  double mass2 = 0.0, i1 = 0.0, i2 = 0.0, i3 = 0.0;
  std::size_t row_index = 0;
  for (std::int64_t i = 1; i <= box.nx; ++i) {
    const double dx = box.centre_x(i) - xc;
    const double dx2 = dx * dx;
    for (std::int64_t j = 1; j <= box.ny; ++j) {
      const std::size_t first = row_end[row_index], last = row_end[row_index + 1];
      ++row_index;
      if (first == last) continue;
      const double dy = box.centre_y(j) - yc;
      const double dy2 = dy * dy;
      const double term3 = dm * (dx2 + dy2);
      for (std::size_t a = first; a < last; ++a)
        for (std::int64_t l = runs[a].lo; l <= runs[a].hi; ++l) {
          const double b = dz2[static_cast<std::size_t>(l)];
          mass2 += dm;
          i1 += dm * (dy2 + b);
          i2 += dm * (dx2 + b);
          i3 += term3;
        }
    }
  }
  c.clump_mass(icl) = mass2;
  c.clump_inertia_1(icl) = i1;
  c.clump_inertia_2(icl) = i2;
  c.clump_inertia_3(icl) = i3;
}

}  // namespace

void clump_mass_properties(model& m, std::int32_t icl) {
  clump_state& c = m.clumps;
  const sphere_state& s = m.spheres;
  const std::int32_t n = c.clump_nmember(icl);
  c.clump_mass(icl) = 0.0;
  c.clump_x(icl) = 0.0;
  c.clump_y(icl) = 0.0;
  c.clump_z(icl) = 0.0;
  c.clump_inertia_1(icl) = 0.0;
  c.clump_inertia_2(icl) = 0.0;
  c.clump_inertia_3(icl) = 0.0;
  if (n < 1) return;

  // The clump's box and its smallest member.
  std::vector<member> mem;
  mem.reserve(static_cast<std::size_t>(n));
  double xmin = 1e10f, ymin = 1e10f, zmin = 1e10f;
  double xmax = -1e10f, ymax = -1e10f, zmax = -1e10f;
  double dmin = 0.0;
  for (std::int32_t j = 1; j <= n; ++j) {
    const std::int32_t k = c.clump_member(icl, j);
    const double x = s.sphere_x(k), y = s.sphere_y(k), z = s.sphere_z(k), D = s.sphere_d(k);
    xmin = std::min(xmin, x - D / 2);
    ymin = std::min(ymin, y - D / 2);
    zmin = std::min(zmin, z - D / 2);
    xmax = std::max(xmax, x + D / 2);
    ymax = std::max(ymax, y + D / 2);
    zmax = std::max(zmax, z + D / 2);
    dmin = j == 1 ? D : std::min(dmin, D);
    mem.push_back({x, y, z, D / 2});
  }

  // Cells of edge Dmin / 20, each of mass rho h^3, visited with x outermost
  // and z innermost; both passes sum in that order.
  cell_box box;
  box.xmin = xmin;
  box.ymin = ymin;
  box.zmin = zmin;
  box.h = dmin / 20;
  box.nx = cells_along(xmin, xmax, box.h);
  box.ny = cells_along(ymin, ymax, box.h);
  box.nz = cells_along(zmin, zmax, box.h);
  const std::string storage =
      "the cell integration of clump " + std::to_string(icl) + " (" +
      (m.params.restart_flag ? "the restart file's spheres tagged " + std::to_string(icl)
                             : "clump.dat, block " + std::to_string(icl)) +
      ") in cells of a twentieth of its smallest member's diameter " + platform::real_text(dmin) + " m";
  std::int64_t rows = 0;
  if (box.nx < 0 || box.ny < 0 || box.nz < 0 || __builtin_mul_overflow(box.nx, box.ny, &rows))
    platform::fatal_error(m.io, 41, 0, storage);
  const double rho = m.params.rho;
  const double dm = rho * (box.h * box.h * box.h);
  platform::guard_allocation(m.io, 0, [&] { integrate_cells(c, icl, mem, box, rows, dm); }, storage);
}

void clump_rotation_from_quaternion(model& m, std::int32_t icl) {
  clump_state& c = m.clumps;
  const double q0 = c.clump_q0(icl), q1 = c.clump_q1(icl), q2 = c.clump_q2(icl), q3 = c.clump_q3(icl);
  c.clump_rot(icl, 1, 1) = q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3;
  c.clump_rot(icl, 2, 2) = q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3;
  c.clump_rot(icl, 3, 3) = q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3;
  c.clump_rot(icl, 1, 2) = 2.0 * (q1 * q2 + q0 * q3);
  c.clump_rot(icl, 1, 3) = 2.0 * (q1 * q3 - q0 * q2);
  c.clump_rot(icl, 2, 1) = 2.0 * (q1 * q2 - q0 * q3);
  c.clump_rot(icl, 2, 3) = 2.0 * (q2 * q3 + q0 * q1);
  c.clump_rot(icl, 3, 1) = 2.0 * (q1 * q3 + q0 * q2);
  c.clump_rot(icl, 3, 2) = 2.0 * (q2 * q3 - q0 * q1);
}

void clump_identity_orientation(model& m, std::int32_t icl) {
  clump_state& c = m.clumps;
  c.clump_q0(icl) = 1.0;
  c.clump_q1(icl) = 0.0;
  c.clump_q2(icl) = 0.0;
  c.clump_q3(icl) = 0.0;
  clump_rotation_from_quaternion(m, icl);
  const double wx = c.clump_wx(icl), wy = c.clump_wy(icl), wz = c.clump_wz(icl);
  c.clump_wb_1(icl) = c.clump_rot(icl, 1, 1) * wx + c.clump_rot(icl, 1, 2) * wy + c.clump_rot(icl, 1, 3) * wz;
  c.clump_wb_2(icl) = c.clump_rot(icl, 2, 1) * wx + c.clump_rot(icl, 2, 2) * wy + c.clump_rot(icl, 2, 3) * wz;
  c.clump_wb_3(icl) = c.clump_rot(icl, 3, 1) * wx + c.clump_rot(icl, 3, 2) * wy + c.clump_rot(icl, 3, 3) * wz;
}

void widen_cell_grid_box(model& m) {
  const clump_state& c = m.clumps;
  const sphere_state& s = m.spheres;
  double xmin = 1e10f, ymin = 1e10f, zmin = 1e10f;
  double xmax = -1e10f, ymax = -1e10f, zmax = -1e10f;
  for (std::int32_t icl = 1; icl <= c.NCL; ++icl)
    for (std::int32_t j = 1; j <= c.clump_nmember(icl); ++j) {
      const std::int32_t k = c.clump_member(icl, j);
      const double D = s.sphere_d(k);
      xmin = std::min(xmin, s.sphere_x(k) - D / 2);
      ymin = std::min(ymin, s.sphere_y(k) - D / 2);
      zmin = std::min(zmin, s.sphere_z(k) - D / 2);
      xmax = std::max(xmax, s.sphere_x(k) + D / 2);
      ymax = std::max(ymax, s.sphere_y(k) + D / 2);
      zmax = std::max(zmax, s.sphere_z(k) + D / 2);
    }
  cell_grid& g = m.grid;
  g.grid_x0 = std::min(g.grid_x0, xmin);
  g.grid_y0 = std::min(g.grid_y0, ymin);
  g.grid_z0 = std::min(g.grid_z0, zmin);
  g.grid_x1 = std::max(g.grid_x1, xmax);
  g.grid_y1 = std::max(g.grid_y1, ymax);
  g.grid_z1 = std::max(g.grid_z1, zmax);
}

bed_region region_of_bed(const model& m) {
  const cell_grid& g = m.grid;
  const wall_set& w = m.walls;
  bed_region r{{g.grid_x0, g.grid_y0, g.grid_z0}, {g.grid_x1, g.grid_y1, g.grid_z1}, 0.0};
  for (platform::index_t i = 1; i <= w.xpoint.size(); ++i) {
    const double p[3] = {w.xpoint(i), w.ypoint(i), w.zpoint(i)};
    for (int a = 0; a < 3; ++a) {
      r.lo[a] = std::min(r.lo[a], p[a]);
      r.hi[a] = std::max(r.hi[a], p[a]);
    }
  }
  for (int a = 0; a < 3; ++a) r.L = std::max(r.L, r.hi[a] - r.lo[a]);
  return r;
}

void require_sphere_in_region(const platform::input_site& at, const bed_region& r, double x, double y, double z,
                              double D) {
  const std::string box = "the box of the cell grid and the wall points";
  if (!(D <= r.L))
    platform::reject_value(at, "diameter", show(D),
                           "a sphere of the bed is no larger than " + box + ", whose largest size is " + show(r.L) + " m");
  const char* const axis[3] = {"x", "y", "z"};
  const double c[3] = {x, y, z};
  for (int a = 0; a < 3; ++a)
    if (!(c[a] >= r.lo[a] - r.L && c[a] <= r.hi[a] + r.L))
      platform::reject_value(at, axis[a], show(c[a]),
                             "a sphere of the bed lies at most " + show(r.L) + " m (the largest size) outside " + box +
                                 ", " + show(r.lo[a]) + " to " + show(r.hi[a]) + " m along " + axis[a]);
}

void build_clumps(model& m) {
  platform::call_scope scope(m.io, "build_clumps");
  run_parameters& p = m.params;
  sphere_state& s = m.spheres;
  clump_state& c = m.clumps;

  // Spheres 1 to the offset stay outside every clump.
  p.sphere_offset_a = truncate_offset(m, p.record26_a, "first");
  p.sphere_offset_b = truncate_offset(m, p.record26_b, "second");
  const std::int64_t offset = static_cast<std::int64_t>(p.sphere_offset_a) + p.sphere_offset_b;
  // The sphere storage of the fresh start bounds the bed.
  const std::int64_t room = std::min({s.sphere_x.size(), s.sphere_clump.size(), template_entries});
  if (offset < 0 || offset > room)
    platform::reject_input(m.io, "Vorlandeck.inp, record 26: the numbering offset " + std::to_string(offset) +
                                     " lies outside the " + std::to_string(room) + " spheres of the fresh start");
  const std::int64_t width = c.clump_member.size2();

  c.template_x.create(template_entries, 0.0);
  c.template_y.create(template_entries, 0.0);
  c.template_z.create(template_entries, 0.0);
  c.template_d.create(template_entries, 0.0);
  c.clump_nmember.create(template_entries, 0);

  const bed_region region = region_of_bed(m);
  platform::open_unit(m.io, clump_unit, clump_file, platform::file_status::unknown);
  std::int64_t last = offset;  // number of the last sphere read
  std::int64_t record = 0;     // sphere records read so far
  for (std::int32_t icl = 1; icl <= fresh_clumps; ++icl) {
    std::int32_t n = 0;
    platform::read_free(m.io, clump_unit, {n});
    if (n < 1 || n > width)
      reject_clumps(m, "block " + std::to_string(icl) + ": member count " + std::to_string(n) +
                           ", but a clump has 1 to " + std::to_string(width) + " member spheres");
    if (last + n > room)
      reject_clumps(m, "block " + std::to_string(icl) + ": its " + std::to_string(n) +
                           " member spheres bring the bed to " + std::to_string(last + n) + " spheres, beyond the " +
                           std::to_string(room) + " of the fresh start");
    for (std::int32_t j = 1; j <= n; ++j) {
      std::int32_t index = 0;
      double x = 0.0, y = 0.0, z = 0.0, D = 0.0;
      const std::vector<platform::in_ref> targets = {index, x, y, z, D};
      platform::read_free(m.io, clump_unit, targets);
      ++record;
      const std::string where = "block " + std::to_string(icl) + ", member " + std::to_string(j) +
                                " (sphere record " + std::to_string(record) + ")";
      const platform::input_site at{m.io, std::string(clump_file) + ", " + where};
      platform::require_finite_reals(at, targets);
      if (!(D > 0.0)) reject_clumps(m, where + ": diameter " + show(D) + ", but diameters are positive");
      require_sphere_in_region(at, region, x, y, z, D);
      const std::int64_t k = last + j;
      c.template_x(k) = x;
      c.template_y(k) = y;
      c.template_z(k) = z;
      c.template_d(k) = D;
    }
    c.clump_nmember(icl) = n;
    last += n;
  }
  platform::close_unit(m.io, clump_unit);
  c.NCL = fresh_clumps;
  s.np = static_cast<std::int32_t>(last);
  s.sphere_capacity = s.np;

  platform::open_unit(m.io, report_unit, "Masscenter.dat", platform::file_status::unknown);
  const double four_thirds = 4.0f / 3.0f;
  std::int32_t K = static_cast<std::int32_t>(offset);
  for (std::int32_t icl = 1; icl <= c.NCL; ++icl) {
    const std::int32_t n = c.clump_nmember(icl);
    platform::write_free(m.io, platform::console, {"     K =", K, "    ICL =", icl - 1, n, s.np});

    double analytical = 0.0;
    for (std::int32_t k = K + 1; k <= K + n; ++k) {
      s.sphere_d(k) = c.template_d(k);
      s.sphere_clump(k) = icl;
      const double r = c.template_d(k) / 2;
      analytical += four_thirds * p.pi * p.rho * (r * r * r);
    }
    for (std::int32_t k = K + 1; k <= K + n; ++k) {
      s.sphere_x(k) = c.template_x(k);
      s.sphere_y(k) = c.template_y(k);
      s.sphere_z(k) = c.template_z(k);
    }
    for (std::int32_t j = 1; j <= n; ++j) c.clump_member(icl, j) = K + j;

    for (std::int32_t k = K + 1; k <= K + n; ++k) {
      platform::write_free(m.io, report_unit, {"icl= ", icl});
      platform::write_fixed(m.io, report_unit, "(\"Particle:\",I5,\"D(mm) = \",F10.6)", {k, s.sphere_d(k) * 1000});
      platform::write_fixed(m.io, report_unit, "(\"x,y,z=\",3F10.6)",
                            {s.sphere_x(k) * 1000, s.sphere_y(k) * 1000, s.sphere_z(k) * 1000});
    }

    clump_mass_properties(m, icl);

    platform::write_free(m.io, report_unit, {"--- Numerical:"});
    platform::write_fixed(m.io, report_unit, "(\"Analytical Mass=\",F10.6,\"   Numerical Mass=\",F10.6)",
                          {analytical * 1000, c.clump_mass(icl) * 1000});
    platform::write_fixed(m.io, report_unit, "(\"x,y,z=\",3F10.6)",
                          {c.clump_x(icl) * 1000, c.clump_y(icl) * 1000, c.clump_z(icl) * 1000});
    platform::write_fixed(m.io, report_unit, "(\"Ixx,Iyy,Yzz=\",3F10.6)",
                          {c.clump_inertia_1(icl) * 1e9, c.clump_inertia_2(icl) * 1e9, c.clump_inertia_3(icl) * 1e9});

    // At rest, body axes along the template axes.
    c.clump_vx(icl) = 0.0;
    c.clump_vy(icl) = 0.0;
    c.clump_vz(icl) = 0.0;
    c.clump_wx(icl) = 0.0;
    c.clump_wy(icl) = 0.0;
    c.clump_wz(icl) = 0.0;
    clump_identity_orientation(m, icl);
    K += n;
  }
  widen_cell_grid_box(m);
}
