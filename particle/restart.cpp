// The restart: the bed read from a restart file instead of built from clump
// templates. The file gives the wall points and velocities, the start step,
// every sphere and the tangential forces of the listed contacts.
//
// It holds no clumps. They are rebuilt from the tag column, which carries the
// clump number of each sphere (the snapshots of a fresh run print it there):
// the members of clump c are the spheres tagged c, in sphere order. Mass,
// centre and moments come from the same cell integration as on a fresh
// start, the orientation starts from the identity, and the motion of each
// clump is taken from its members. The cell grid is then laid over the bed.
//
// Input that does not fit the storage it is read into is refused with a
// message naming the file, the record and the value; nothing is written
// outside the arrays.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "platform/numeric.hpp"

namespace {

constexpr int restart_unit = 99;
constexpr platform::index_t member_count_entries = 60000;

std::string show(double v) { return platform::real_text(v); }

std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

struct restart_file {
  model& m;
  std::string name;
  [[noreturn]] void reject(const std::string& what) const {
    platform::reject_input(m.io, "restart file " + name + ", " + what);
  }
  platform::input_site site(const std::string& record) const { return {m.io, "restart file " + name + ", " + record}; }
  // One free-format record; every real of the file is a finite number.
  void read(const std::string& record, const std::vector<platform::in_ref>& targets) const {
    platform::read_free(m.io, restart_unit, targets);
    platform::require_finite_reals(site(record), targets);
  }
};

// A wall or sphere that crosses the whole bed region (the box of the cell grid
// and the wall points) in one time step, or a sphere that turns more than
// half a turn in one (a rotation the step cannot tell from one the other
// way), does not come from a run of this model.
void require_velocity(const platform::input_site& at, const char* field, double v, double L, double dtdem) {
  if (!(std::fabs(v) * dtdem <= L))
    platform::reject_value(at, field, show(v),
                           "a velocity carries a body at most " + show(L) +
                               " m, the largest size of the box of the cell grid and the wall points, in one time "
                               "step of " + show(dtdem) + " s");
}
void require_spin(const platform::input_site& at, const char* field, double w, double dtdem) {
  if (!(std::fabs(w) * dtdem <= 3.1415927f))
    platform::reject_value(at, field, show(w),
                           "an angular velocity turns a sphere at most half a turn in one time step of " +
                               show(dtdem) + " s");
}

// The compact lists are grouped by owner in ascending order; the rebuild
// hands the histories on by that order.
void require_grouped(const restart_file& f, const std::string& record, const char* owner, std::int32_t o,
                     std::int32_t previous) {
  if (o < previous)
    f.reject(record + ": " + owner + " " + std::to_string(o) + " follows the records of " + owner + " " +
             std::to_string(previous) + ", but the records are grouped by " + owner + " in ascending order");
}

void read_header_and_walls(const restart_file& f) {
  model& m = f.m;
  sphere_state& s = m.spheres;
  wall_set& w = m.walls;
  std::int32_t np = 0, capacity = 0, points = 0;
  f.read("record 1", {np, capacity, points});
  if (np < 1) f.reject("record 1: " + std::to_string(np) + " spheres in use, but a restart needs at least one sphere");
  if (np > capacity)
    f.reject("record 1: " + std::to_string(np) + " spheres in use exceed the sphere capacity " +
             std::to_string(capacity));
  if (m.box == box_kind::split && points < 8)
    f.reject("record 1: " + std::to_string(points) +
             " wall points, but the split box is built from at least 8 (7 and 8 mark the split level)");
  if (points < 6)
    f.reject("record 1: " + std::to_string(points) + " wall points, but the box is built from at least 6");
  // The sphere-wall list holds maxnb_Wp entries per sphere in use, a 32-bit count.
  const std::int64_t wall_entries = platform::product64(m.params.maxnb_Wp, np);
  if (!platform::fits32(wall_entries))
    f.reject("record 1: " + std::to_string(np) + " spheres in use with maxnb_Wp = " + std::to_string(m.params.maxnb_Wp) +
             " of Vorlandeck.inp record 38 give a sphere-wall list of " + std::to_string(wall_entries) +
             " entries, which does not fit a 32-bit count");
  s.np = np;
  s.sphere_capacity = capacity;
  w.NP3 = points;
  double unused[4] = {0.0, 0.0, 0.0, 0.0};
  f.read("record 2", {unused[0], unused[1], unused[2], unused[3]});

  if (m.box == box_kind::split)
    alloc_sphere_arrays_splitbox(m);
  else
    alloc_sphere_arrays(m);
  alloc_wall_pair_arrays(m);
  alloc_wall_points(m);  // replaces the wall points of the particle deck

  std::int32_t number = 0;
  for (std::int32_t i = 1; i <= w.NP3; ++i) {
    platform::read_fixed(m.io, restart_unit, "(I10, 3F10.5)", {number, w.xpoint(i), w.ypoint(i), w.zpoint(i)});
    const platform::input_site at = f.site("wall-point record " + std::to_string(i));
    for (const auto& [field, v] : {std::pair{"x", w.xpoint(i)}, {"y", w.ypoint(i)}, {"z", w.zpoint(i)}})
      platform::require_within(at, field, v, -largest_box_length, largest_box_length,
                               "a wall point lies within 1000 m of 0");
  }
  if (m.box == box_kind::split) require_split_level(f.site("wall-point records 1, 2, 7 and 8"), w);
  const bed_region region = region_of_bed(m);
  for (std::int32_t i = 1; i <= w.Nwall; ++i) {
    platform::read_fixed(m.io, restart_unit, "(I10, 3F10.5)", {number, w.wall_vx(i), w.wall_vy(i), w.wall_vz(i)});
    const platform::input_site at = f.site("wall-velocity record " + std::to_string(i));
    for (const auto& [field, v] : {std::pair{"vx", w.wall_vx(i)}, {"vy", w.wall_vy(i)}, {"vz", w.wall_vz(i)}})
      require_velocity(at, field, v, region.L, m.params.dtdem);
  }
}

void read_spheres(const restart_file& f) {
  model& m = f.m;
  sphere_state& s = m.spheres;
  const platform::index_t capacity = s.sphere_x.size();
  std::int32_t count = 0;
  f.read("record 5", {m.steps.istep, count});
  // The run ends ncyc load cycles after the later of the start step and the
  // preparatory stages; that step is a 32-bit count.
  const step_control& st = m.steps;
  const std::int64_t last = std::max<std::int64_t>(st.istep, platform::product64(3, st.stable_third_steps)) +
                            platform::product64(st.ncyc, st.cycle_steps);
  if (!platform::fits32(last))
    platform::reject_value(f.site("record 5"), "start step", std::to_string(st.istep),
                           "the run would end at step " + std::to_string(last) + ", beyond a 32-bit step count");
  if (count > capacity)
    f.reject("record 5: " + std::to_string(count) + " sphere records exceed the sphere capacity " +
             std::to_string(capacity) + " of record 1");
  if (count < s.np)
    f.reject("record 5: " + std::to_string(count) + " sphere records, fewer than the " + std::to_string(s.np) +
             " spheres in use of record 1");
  s.sphere_capacity = count;
  const bed_region region = region_of_bed(m);
  const double dtdem = m.params.dtdem;
  std::int32_t number = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string record = "sphere record " + std::to_string(i);
    f.read(record, {number, s.sphere_x(i), s.sphere_y(i), s.sphere_z(i), s.sphere_d(i), s.sphere_vx(i),
                    s.sphere_vy(i), s.sphere_vz(i), s.sphere_wx(i), s.sphere_wy(i), s.sphere_wz(i),
                    s.sphere_aux_a(i), s.sphere_aux_b(i), s.sphere_aux_c(i), s.sphere_tag(i)});
    const platform::input_site at = f.site(record);
    require_sphere_in_region(at, region, s.sphere_x(i), s.sphere_y(i), s.sphere_z(i), s.sphere_d(i));
    for (const auto& [field, v] : {std::pair{"vx", s.sphere_vx(i)}, {"vy", s.sphere_vy(i)}, {"vz", s.sphere_vz(i)}})
      require_velocity(at, field, v, region.L, dtdem);
    for (const auto& [field, v] : {std::pair{"wx", s.sphere_wx(i)}, {"wy", s.sphere_wy(i)}, {"wz", s.sphere_wz(i)}})
      require_spin(at, field, v, dtdem);
    // Carried unchanged into the sphere snapshots, which print them in F12.2.
    for (const auto& [field, v] : {std::pair{"sphere_aux_a", s.sphere_aux_a(i)}, {"sphere_aux_b", s.sphere_aux_b(i)},
                                   {"sphere_aux_c", s.sphere_aux_c(i)}})
      platform::require_within(at, field, v, -99999999.99, 999999999.99,
                               "the sphere snapshots print it in F12.2, from -99999999.99 to 999999999.99");
  }
}

// Every sphere a contact record names indexes the sphere arrays when the
// forces run on the lists as read, before the first rebuild: one of the np
// spheres in use.
void require_sphere_in_use(const restart_file& f, const std::string& record, const char* field, std::int32_t i) {
  const std::int32_t np = f.m.spheres.np;
  if (i < 1 || i > np)
    platform::reject_value(f.site(record), field, std::to_string(i),
                           "a contact record names one of the " + std::to_string(np) + " spheres in use (1 to " +
                               std::to_string(np) + ")");
}

// A record count of a compact list: no records is 0, not a negative count.
void require_record_count(const restart_file& f, const std::string& record, const char* field, std::int32_t n,
                          const char* what) {
  if (n < 0)
    platform::reject_value(f.site(record), field, std::to_string(n),
                           std::string("the number of ") + what + " records is 0 or more");
}

// The contact records fill the compact lists in file order; each owner's
// count grows with its records and may not pass the list's capacity.
void read_contacts(const restart_file& f) {
  model& m = f.m;
  sphere_pair_list& p = m.pairs;
  wall_pair_list& w = m.wpairs;
  std::int32_t number = 0;

  f.read("record 7", {p.n_pair});
  require_record_count(f, "record 7", "n_pair", p.n_pair, "sphere-sphere");
  if (p.n_pair > p.pair_i.size())
    f.reject("record 7: " + std::to_string(p.n_pair) + " sphere-sphere records exceed the " +
             std::to_string(p.pair_i.size()) + " entries of the list (mxnb " + std::to_string(m.params.mxnb) +
             " per sphere)");
  for (std::int32_t k = 1; k <= p.n_pair; ++k) {
    const std::string record = "sphere-sphere record " + std::to_string(k);
    f.read(record, {number, p.pair_i(k), p.pair_j(k), p.pair_ft_x(k), p.pair_ft_y(k), p.pair_ft_z(k)});
    const std::int32_t i = p.pair_i(k), j = p.pair_j(k);
    require_sphere_in_use(f, record, "first sphere", i);
    require_sphere_in_use(f, record, "second sphere", j);
    if (i == j)
      platform::reject_value(f.site(record), "second sphere", std::to_string(j),
                             "a sphere is in contact with another sphere, not with itself (first sphere = " +
                                 std::to_string(i) + ")");
    if (k > 1) require_grouped(f, record, "first sphere", i, p.pair_i(k - 1));
    if (++p.nnb(i) > m.params.mxnb)
      f.reject("sphere-sphere record " + std::to_string(k) + ": sphere " + std::to_string(i) +
               " is the first sphere of more than mxnb = " + std::to_string(m.params.mxnb) + " records");
  }

  f.read("record 9", {w.n_wpair});
  require_record_count(f, "record 9", "n_wpair", w.n_wpair, "sphere-wall");
  if (w.n_wpair > w.wpair_sphere.size())
    f.reject("record 9: " + std::to_string(w.n_wpair) + " sphere-wall records exceed the " +
             std::to_string(w.wpair_sphere.size()) + " entries of the list (maxnb_Wp " +
             std::to_string(m.params.maxnb_Wp) + " per sphere)");
  const std::int32_t Nwall = m.walls.Nwall;
  for (std::int32_t k = 1; k <= w.n_wpair; ++k) {
    const std::string record = "sphere-wall record " + std::to_string(k);
    f.read(record, {number, w.wpair_sphere(k), w.wpair_wall(k), w.wpair_ft_x(k), w.wpair_ft_y(k), w.wpair_ft_z(k)});
    const std::int32_t s = w.wpair_sphere(k), wall = w.wpair_wall(k);
    require_sphere_in_use(f, record, "sphere", s);
    if (wall < 1 || wall > Nwall)
      platform::reject_value(f.site(record), "wall", std::to_string(wall),
                             "a contact record names one of the Nwall = " + std::to_string(Nwall) +
                                 " walls of Vorlandeck.inp record 41");
    if (k > 1) require_grouped(f, record, "sphere", s, w.wpair_sphere(k - 1));
    if (++w.nwnb(s) > m.params.maxnb_Wp)
      f.reject("sphere-wall record " + std::to_string(k) + ": sphere " + std::to_string(s) +
               " has more than maxnb_Wp = " + std::to_string(m.params.maxnb_Wp) + " wall records");
  }
}

// The clumps of the restored bed, from the tag column.
void rebuild_clumps(const restart_file& f) {
  model& m = f.m;
  sphere_state& s = m.spheres;
  clump_state& c = m.clumps;
  const std::int32_t np = s.np;

  std::int32_t ncl = 0;
  for (std::int32_t i = 1; i <= np; ++i) {
    const double tag = s.sphere_tag(i);
    if (!(tag >= 1 && tag == std::floor(tag)))
      f.reject("sphere record " + std::to_string(i) + ": tag " + show(tag) +
               " is not a clump number (a positive whole number)");
    if (tag > np)
      f.reject("sphere record " + std::to_string(i) + ": tag " + show(tag) + " numbers more clumps than the " +
               std::to_string(np) + " spheres in use");
    if (!(s.sphere_d(i) > 0))
      f.reject("sphere record " + std::to_string(i) + ": diameter " + show(s.sphere_d(i)) +
               ", but a sphere of a clump has a positive diameter");
    ncl = std::max(ncl, platform::trunc32(tag));
  }
  std::vector<std::int32_t> members(static_cast<std::size_t>(ncl) + 1, 0);
  for (std::int32_t i = 1; i <= np; ++i) ++members[static_cast<std::size_t>(platform::trunc32(s.sphere_tag(i)))];
  for (std::int32_t icl = 1; icl <= ncl; ++icl) {
    const std::int32_t n = members[static_cast<std::size_t>(icl)];
    if (n == 0) f.reject("tag column: no sphere is tagged " + std::to_string(icl) + ", so clump " +
                         std::to_string(icl) + " would have no member sphere");
    if (n > c.clump_size_limit)
      f.reject("tag column: " + std::to_string(n) + " spheres are tagged " + std::to_string(icl) +
               ", but a clump has at most " + std::to_string(c.clump_size_limit) + " member spheres");
  }

  c.NCL = ncl;
  c.max_clump_size = c.clump_size_limit;
  alloc_clump_arrays(m);
  c.clump_nmember.create(std::max<platform::index_t>(member_count_entries, ncl), 0);
  for (std::int32_t i = 1; i <= np; ++i) {
    const std::int32_t icl = platform::trunc32(s.sphere_tag(i));
    s.sphere_clump(i) = icl;
    c.clump_member(icl, ++c.clump_nmember(icl)) = i;
  }

  for (std::int32_t icl = 1; icl <= ncl; ++icl) {
    clump_mass_properties(m, icl);
    // The members of a clump share its angular velocity; the centre moves
    // with the members' velocities less their rotation about the centre.
    const std::int32_t n = c.clump_nmember(icl);
    const std::int32_t first = c.clump_member(icl, 1);
    const double wx = s.sphere_wx(first), wy = s.sphere_wy(first), wz = s.sphere_wz(first);
    double vx = 0.0, vy = 0.0, vz = 0.0;
    for (std::int32_t j = 1; j <= n; ++j) {
      const std::int32_t k = c.clump_member(icl, j);
      const double rx = s.sphere_x(k) - c.clump_x(icl), ry = s.sphere_y(k) - c.clump_y(icl),
                   rz = s.sphere_z(k) - c.clump_z(icl);
      vx += s.sphere_vx(k) - (wy * rz - wz * ry);
      vy += s.sphere_vy(k) - (wz * rx - wx * rz);
      vz += s.sphere_vz(k) - (wx * ry - wy * rx);
    }
    c.clump_vx(icl) = vx / n;
    c.clump_vy(icl) = vy / n;
    c.clump_vz(icl) = vz / n;
    c.clump_wx(icl) = wx;
    c.clump_wy(icl) = wy;
    c.clump_wz(icl) = wz;
    clump_identity_orientation(m, icl);
  }

  widen_cell_grid_box(m);
  if (m.box == box_kind::split)
    alloc_cell_grid_splitbox(m);
  else
    alloc_cell_grid(m);
}

}  // namespace

void read_restart_state(model& m) {
  platform::call_scope scope(m.io, "read_restart_state");
  const restart_file f{m, trimmed(m.params.restart_file_name)};
  platform::open_unit(m.io, restart_unit, f.name, platform::file_status::old_file);
  read_header_and_walls(f);
  read_spheres(f);
  read_contacts(f);
  platform::close_unit(m.io, restart_unit);
  rebuild_clumps(f);
}
