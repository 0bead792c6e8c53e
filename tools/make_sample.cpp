// Writes a complete deck set for one program of the suite into a directory:
//   Vorlandeck.inp    the particle deck (58 records, fresh start)
//   clump.dat         747 clumps of overlapping spheres on a lattice in the box
//   TRAVLOK.INP       the frame (not for loadbox, which has none)
//   SleeperForce.txt  6001 samples of one load pulse per 0.36 s cycle
//
//   make_sample [--small] [--program NAME] DIR
//     NAME trackbox (the default), splitbox or loadbox;
//     ballast-like clumps of about 52000 spheres in all, or with --small
//     clumps of one to four spheres (a quick case)
//
// Everything is deterministic: the same call writes the same bytes.
//
// The clumps fill a lattice of 75 mm cells, each clump inside its cell with
// 5 mm clear on every face, so no two clumps overlap and every clump starts
// just above the floor. Frames lie on cell faces and edges, so that their
// 3 mm contact cylinders start clear of every sphere and the settling bed
// closes round them.
//
// Track box: x in [0, 0.3], y in [0, 2.4], z from 0 up (side walls up to
// 0.5 m); 4 cells across x, 32 along y, six layers; a sleeper at x = 0.15
// along y and rails at y = 0.45 and 1.95 along x, 75 mm above the floor.
//
// Split box (splitbox and loadbox): x in [0, 0.6] along the shear, y in
// [0, 0.3], z from 0 to 1.9 m, split at 0.26 m into a lower box and an upper
// box that the load cycles shift along x; 8 cells along x, 4 across y, 24
// layers, which settle to a bed that fills the lower box and reaches well
// into the upper one. The splitbox frame is a steel beam along x at
// y = 0.15 m, 0.15 m above the floor in the lower box, clamped at both end
// walls.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Lattice (m).
constexpr double lattice = 0.075;
constexpr double cell_clear = 0.005;
constexpr int n_clumps = 747;
constexpr int max_members = 81;
constexpr int sphere_capacity = 52000;

// What the cases of the programs set apart: the box and its lattice, the
// preparatory stages, the cycles and the shear.
struct sample_case {
  double box_lx, box_ly, box_lz;
  int cells_x, cells_y;
  double lattice_y0;  // lattice offset along y
  const char* walls;  // Nwall NP3
  const char* stage_time;
  const char* loads;  // load max and min (N)
  int ncyc;
  const char* shear_velocity;
  std::uint64_t seed_full, seed_small;
};

// In the split box's preparatory stages the top wall is a ledge that no
// sphere touches: its velocity grows under the ramp load and gravity and
// carries the platen down. Without a ramp load (load_min 0) the platen falls
// no faster than a free grain and stays clear of the settling bed until it
// is set onto it. Two cycles reach the window of the recorded walls.
const sample_case track_case{0.3, 2.4, 0.5, 4, 32, 0.0, "13 6", "0.0 0.15 0.0",
                             "15000.0 1000.0", 1, "0.0", 0x5eed0001ULL, 0x5eed0002ULL};
const sample_case split_case{0.6, 0.3, 0.95, 8, 4, 0.0, "11 8", "0.0 0.2 0.0",
                             "15000.0 0.0", 2, "0.02", 0x5eed0003ULL, 0x5eed0004ULL};

// Track frame.
constexpr double frame_z = lattice;  // a lattice face, inside the settled bed
constexpr double sleeper_x = 2 * lattice;
constexpr double rail_y[2] = {6 * lattice, 26 * lattice};

// Split-box beam: on a cell edge of the lower box.
constexpr double beam_y = 2 * lattice;
constexpr double beam_z = 2 * lattice;
constexpr int beam_nodes = 49;  // every 12.5 mm over 0.6 m

constexpr double pi = 3.14159265358979323846;

// splitmix64: a small generator whose stream is fixed by its seed.
struct random_stream {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double range(double a, double b) { return a + (b - a) * uniform(); }
  int integer(int a, int b) { return a + static_cast<int>(next() % static_cast<std::uint64_t>(b - a + 1)); }
};

struct vec {
  double x, y, z;
};
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator*(double s, vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(vec a) { return std::sqrt(dot(a, a)); }

vec random_direction(random_stream& r) {
  for (;;) {
    vec v{r.range(-1, 1), r.range(-1, 1), r.range(-1, 1)};
    double n = norm(v);
    if (n > 0.05 && n <= 1.0) return (1.0 / n) * v;
  }
}

// Columns of a uniformly random rotation (from a random unit quaternion).
std::array<vec, 3> random_rotation(random_stream& r) {
  double q0, q1, q2, q3, n;
  do {
    q0 = r.range(-1, 1), q1 = r.range(-1, 1), q2 = r.range(-1, 1), q3 = r.range(-1, 1);
    n = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
  } while (n < 0.05 || n > 1.0);
  q0 /= n, q1 /= n, q2 /= n, q3 /= n;
  return {vec{1 - 2 * (q2 * q2 + q3 * q3), 2 * (q1 * q2 + q0 * q3), 2 * (q1 * q3 - q0 * q2)},
          vec{2 * (q1 * q2 - q0 * q3), 1 - 2 * (q1 * q1 + q3 * q3), 2 * (q2 * q3 + q0 * q1)},
          vec{2 * (q1 * q3 + q0 * q2), 2 * (q2 * q3 - q0 * q1), 1 - 2 * (q1 * q1 + q2 * q2)}};
}

struct sphere {
  vec c;
  double d;
};
using clump = std::vector<sphere>;

// Lower corners of the lattice cells that receive a clump: five full layers
// and 107 cells of the sixth, spread evenly along the box.
std::vector<vec> clump_cells(const sample_case& c) {
  std::vector<vec> cells;
  const int per_layer = c.cells_x * c.cells_y;
  const int full = n_clumps / per_layer;
  const int rest = n_clumps - full * per_layer;
  for (int l = 0; l <= full && static_cast<int>(cells.size()) < n_clumps; ++l)
    for (int q = 0; q < per_layer; ++q) {
      if (l == full && (q + 1) * rest / per_layer == q * rest / per_layer) continue;
      const int ix = q % c.cells_x, iy = q / c.cells_x;
      cells.push_back({ix * lattice, c.lattice_y0 + iy * lattice, l * lattice});
    }
  return cells;
}

// A ballast grain: a convex polyhedron cut from a randomly oriented flat,
// elongated ellipsoid, filled with overlapping spheres whose centres are
// spread over it by farthest-point selection (corners and edges included).
clump ballast_grain(random_stream& r, vec corner, int target) {
  const double half = 0.5 * lattice - cell_clear;
  const vec p0 = corner + vec{0.5 * lattice, 0.5 * lattice, 0.5 * lattice};
  const double a = half * r.range(0.88, 1.0), b = half * r.range(0.72, 0.92), c = half * r.range(0.6, 0.8);
  const auto e = random_rotation(r);
  struct plane {
    vec n;
    double o;
  };
  std::vector<plane> planes;
  for (int k = 0; k < 16; ++k) {
    vec n = random_direction(r);
    double ha = a * dot(n, e[0]), hb = b * dot(n, e[1]), hc = c * dot(n, e[2]);
    planes.push_back({n, r.range(0.8, 0.97) * std::sqrt(ha * ha + hb * hb + hc * hc)});
  }
  // The faces of the cell, 5 mm in.
  planes.push_back({{1, 0, 0}, half});
  planes.push_back({{-1, 0, 0}, half});
  planes.push_back({{0, 1, 0}, half});
  planes.push_back({{0, -1, 0}, half});
  planes.push_back({{0, 0, 1}, half});
  planes.push_back({{0, 0, -1}, half});

  const double rmin = 0.008, rmax = 0.015, step = 0.002;
  std::vector<sphere> cand;
  for (double x = -half; x <= half; x += step)
    for (double y = -half; y <= half; y += step)
      for (double z = -half; z <= half; z += step) {
        vec p{x, y, z};
        double room = 1e9;
        for (const plane& pl : planes) room = std::min(room, pl.o - dot(pl.n, p));
        if (room >= rmin) cand.push_back({p, std::min(room, rmax)});
      }
  clump g;
  if (cand.empty()) return g;
  std::size_t first = 0;
  for (std::size_t i = 1; i < cand.size(); ++i)
    if (cand[i].d > cand[first].d) first = i;
  std::vector<double> gap(cand.size(), 1e9);
  std::size_t pick = first;
  while (static_cast<int>(g.size()) < target) {
    g.push_back({p0 + cand[pick].c, 2 * cand[pick].d});
    std::size_t best = pick;
    double best_gap = 0;
    for (std::size_t i = 0; i < cand.size(); ++i) {
      gap[i] = std::min(gap[i], norm(cand[i].c - cand[pick].c));
      if (gap[i] > best_gap) best_gap = gap[i], best = i;
    }
    if (best_gap <= 0) break;  // every candidate taken
    pick = best;
  }
  return g;
}

// One to four overlapping spheres about the cell centre.
clump small_grain(random_stream& r, vec corner) {
  const double half = 0.5 * lattice - cell_clear;
  const vec p0 = corner + vec{0.5 * lattice, 0.5 * lattice, 0.5 * lattice};
  const int n = r.integer(1, 4);
  const double r0 = r.range(0.02, 0.025);
  clump g{{p0, 2 * r0}};
  for (int k = 1; k < n; ++k) {
    vec off = r.range(0.3, 0.6) * r0 * random_direction(r);
    double rad = r.range(0.7, 1.0) * r0;
    double reach = std::max({std::fabs(off.x), std::fabs(off.y), std::fabs(off.z)});
    rad = std::min(rad, half - reach);
    g.push_back({p0 + off, 2 * rad});
  }
  return g;
}

std::vector<clump> make_bed(const sample_case& c, bool small) {
  random_stream r{small ? c.seed_small : c.seed_full};
  std::vector<clump> bed;
  for (const vec& corner : clump_cells(c)) {
    if (small)
      bed.push_back(small_grain(r, corner));
    else
      bed.push_back(ballast_grain(r, corner, r.integer(58, max_members)));
  }
  // The fresh start holds 52000 spheres: trim the largest clumps if needed.
  std::size_t total = 0;
  for (const clump& g : bed) total += g.size();
  while (total > static_cast<std::size_t>(sphere_capacity)) {
    auto big = std::max_element(bed.begin(), bed.end(),
                                [](const clump& p, const clump& q) { return p.size() < q.size(); });
    big->pop_back();
    --total;
  }
  return bed;
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string clump_file(const std::vector<clump>& bed) {
  std::string s;
  int k = 0;
  for (const clump& g : bed) {
    s += format("%d\n", static_cast<int>(g.size()));
    for (const sphere& p : g) s += format("%6d %10.6f %10.6f %10.6f %10.6f\n", ++k, p.c.x, p.c.y, p.c.z, p.d);
  }
  return s;
}

// The particle deck, one record per line; words after the values of a record
// are not read and name the values for the reader.
std::string particle_deck(const sample_case& c) {
  std::string s;
  auto rec = [&](const std::string& values, const char* what) {
    s += values;
    s.append(values.size() < 40 ? 40 - values.size() : 1, ' ');
    s += what;
    s += '\n';
  };
  rec("F", "1 restart_flag");
  rec("'lattice'", "2 packing_pattern");
  rec("0", "3 nstep (computed)");
  rec(c.stage_time, "4 stage_time (s) of each preparatory stage");
  rec("0.0", "5 Tstrain");
  rec("'none'", "6 not used");
  rec("100", "7 n_print_records");
  rec("0", "8 not used");
  rec("8", "9 isearch: list rebuild interval");
  rec("8", "10 icont: steps per binary collision");
  rec("100", "11 itime");
  rec("10", "12 irange");
  rec("0", "13 not used");
  rec("'restart.dat'", "14 restart file");
  rec("'listing.txt'", "15 listing file");
  rec("'none'", "16 not used");
  rec("'none'", "17 not used");
  rec("'sphere_anim.dat'", "18 sphere snapshots");
  rec("'force_chain.dat'", "19 force chains");
  for (int k = 20; k <= 24; ++k) rec("'none'", format("%d not used", k).c_str());
  rec("0 0", "25 mass flags: clump masses from deck 28");
  rec("0.0 0.0", "26 sphere numbering offsets");
  rec("0.0", "27 not used");
  rec("300.0 0.0", "28 particle mass (g)");
  rec("0.0 0.0", "29 not used");
  rec("1.0 0.0", "30 m2 (ignored with mass flag 0)");
  rec("1.0 0.0", "31 m3 (ignored with mass flag 0)");
  rec("2600.0 2600.0", "32 rho rho2 (kg per m3)");
  rec("5.0E7 5.0E7 0.25", "33 E E2 (Pa) and Poisson ratio");
  rec("0.8", "34 rns");
  rec("0.5 1.0", "35 eps and impact velocity (m per s)");
  rec("0.5", "36 rzs");
  rec("0.0 0.5 0.5", "37 friction: settle, load start, load end");
  rec("40 200 8", "38 mxnb maxnb_w maxnb_Wp");
  rec("1.0", "39 search_factor: cell = factor times r3");
  rec("0.0", "40 temp");
  rec(c.walls, "41 Nwall NP3");
  rec(format("%.3f %.3f %.3f", c.box_lx, c.box_ly, c.box_lz), "42 box lx ly lz (m)");
  rec(format("%.3f 0.0", c.box_lx), "43 box_dx box_dy (m)");
  rec("2.7777778", "44 load frequency (Hz)");
  rec("0.36", "45 load period (s)");
  rec("0.0 0.0 0.0", "46 x0 y0 z0 (m)");
  rec("0.3 0.5", "47 wall 1 friction and restitution");
  rec("0.3 0.5", "48 wall 6 friction and restitution");
  rec("0.0 0.0", "49 not used");
  rec("0.0 0.0 9.8", "50 gravity (m per s2)");
  rec("1.0 1", "51 length divisor of the cell size");
  rec("50.0", "52 platen mass (kg)");
  rec(c.loads, "53 load max and min (N)");
  rec(format("%d", c.ncyc), "54 ncyc: load cycles");
  rec("0.0 0.0", "55 not used");
  rec("2", "56 Cmode: Hertz-Mindlin");
  rec("3", "57 load type: SleeperForce.txt");
  rec(c.shear_velocity, "58 shear velocity (m per s)");
  return s;
}

struct node {
  double x, y, z;
};
struct element {
  int n1, n2, ref;
  double A, Iy, Iz, J;
};

// A frame deck: frame nodes, then the reference points; every degree of
// freedom of the clamped nodes supported; one steel material.
std::string frame_deck_text(const char* title, const std::vector<node>& nodes, int frame_nodes,
                            const std::vector<element>& elems, const std::vector<int>& clamped) {
  std::string s;
  s += "TRAVLOK frame deck\n";
  s += title;
  s += "\n";
  s += "nodes elements materials dimensions nodes/element dofs/node reference points\n";
  s += format("%d %d 1 3 2 6 %d\n", frame_nodes, static_cast<int>(elems.size()),
              static_cast<int>(nodes.size()) - frame_nodes);
  s += "supported dofs, loaded dofs, constraints\n";
  s += format("%d 0 0\n", static_cast<int>(clamped.size()) * 6);
  s += "node x y z (m)\n";
  for (std::size_t n = 0; n < nodes.size(); ++n)
    s += format("%3d %9.4f %9.4f %9.4f\n", static_cast<int>(n + 1), nodes[n].x, nodes[n].y, nodes[n].z);
  s += "element node1 node2 reference material A Iy Iz J wy wz\n";
  for (std::size_t e = 0; e < elems.size(); ++e) {
    const element& el = elems[e];
    s += format("%3d %3d %3d %3d 1.0 %.3E %.3E %.3E %.3E 0.0 0.0\n", static_cast<int>(e + 1), el.n1, el.n2,
                el.ref, el.A, el.Iy, el.Iz, el.J);
  }
  s += "supported dof, prescribed displacement\n";
  for (int n : clamped)
    for (int d = 1; d <= 6; ++d) s += format("%4d 0.0\n", 6 * (n - 1) + d);
  s += "loaded dof, load\n";
  s += "material E G (Pa)\n";
  s += "1 2.1E11 8.1E10\n";
  return s;
}

// Steel sections: the sleeper a rolled I-section, the rails flat-bottom
// rails (vertical bending about Iz, local y up).
constexpr double sA = 5.43e-3, sIy = 8.89e-6, sIz = 2.49e-5, sJ = 3.12e-7;
constexpr double rA = 7.69e-3, rIy = 5.12e-6, rIz = 3.04e-5, rJ = 2.0e-6;

// The track frame: sleeper nodes 1 to 24 along y at x = 0.15; rail nodes 25
// to 36 (y = 0.45) and 37 to 48 (y = 1.95) along x every 25 mm, crossing the
// sleeper at its nodes 5 and 20; reference points 49 to 51 one metre above
// the sleeper and each rail, so that local y is vertical in every element.
std::string track_frame_deck() {
  std::vector<node> nodes;
  for (int k = 0; k < 24; ++k) nodes.push_back({sleeper_x, 0.05 + 0.1 * k, frame_z});
  std::vector<std::vector<int>> rail_lines;
  for (int r = 0; r < 2; ++r) {
    std::vector<int> line;
    const int seat = r == 0 ? 5 : 20;
    for (int k = 0; k <= 12; ++k) {
      if (k == 6) {
        line.push_back(seat);
        continue;
      }
      nodes.push_back({0.025 * k, rail_y[r], frame_z});
      line.push_back(static_cast<int>(nodes.size()));
    }
    rail_lines.push_back(line);
  }
  const int frame_nodes = static_cast<int>(nodes.size());
  nodes.push_back({sleeper_x, 0.5 * track_case.box_ly, frame_z + 1.0});
  nodes.push_back({sleeper_x, rail_y[0], frame_z + 1.0});
  nodes.push_back({sleeper_x, rail_y[1], frame_z + 1.0});

  std::vector<element> elems;
  for (int k = 1; k < 24; ++k) elems.push_back({k, k + 1, frame_nodes + 1, sA, sIy, sIz, sJ});
  for (int r = 0; r < 2; ++r)
    for (std::size_t k = 0; k + 1 < rail_lines[r].size(); ++k)
      elems.push_back({rail_lines[r][k], rail_lines[r][k + 1], frame_nodes + 2 + r, rA, rIy, rIz, rJ});

  // Rails clamped at both box walls.
  std::vector<int> clamped = {rail_lines[0].front(), rail_lines[0].back(), rail_lines[1].front(),
                              rail_lines[1].back()};

  return frame_deck_text("sleeper with two rails in the track box", nodes, frame_nodes, elems, clamped);
}

// The split-box frame: one beam of the sleeper's section along x, nodes 1 to
// 49 every 12.5 mm from wall to wall (node 20 at x = 0.2375 m, 24 at
// 0.2875 m, 44 at 0.5375 m), clamped at both ends; reference point 50 one
// metre above its middle.
std::string split_frame_deck() {
  std::vector<node> nodes;
  for (int k = 0; k < beam_nodes; ++k) nodes.push_back({0.0125 * k, beam_y, beam_z});
  nodes.push_back({0.3, beam_y, beam_z + 1.0});
  std::vector<element> elems;
  for (int k = 1; k < beam_nodes; ++k) elems.push_back({k, k + 1, beam_nodes + 1, sA, sIy, sIz, sJ});
  return frame_deck_text("steel beam in the lower half of the split box", nodes, beam_nodes, elems,
                         {1, beam_nodes});
}

// One load pulse per cycle: a smooth rise from the 1 kN preload to 15 kN at
// mid-cycle and back, sampled every 6e-5 s.
std::string load_table() {
  std::string s;
  for (int j = 1; j <= 6001; ++j) {
    const double t = j * 6e-5;
    const double sn = std::sin(pi * t / 0.36);
    s += format("%10.5f %12.3f\n", t, 1000.0 + 14000.0 * sn * sn);
  }
  return s;
}

int usage() {
  std::fprintf(stderr, "usage: make_sample [--small] [--program trackbox|splitbox|loadbox] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false;
  const sample_case* c = &track_case;
  const char* name = "trackbox";
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--small") {
      small = true;
    } else if (a == "--program") {
      if (++i == argc) return usage();
      name = argv[i];
      const std::string p = name;
      if (p == "trackbox" || p == "splitbox" || p == "loadbox")
        c = p == "trackbox" ? &track_case : &split_case;
      else
        return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (dir.empty()) {
      dir = a;
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  // loadbox runs the splitbox case without its frame.
  const bool frame = std::string(name) != "loadbox";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path d(dir);
  const std::vector<clump> bed = make_bed(*c, small);
  std::size_t spheres = 0;
  for (const clump& g : bed) spheres += g.size();
  const std::string frame_text = c == &track_case ? track_frame_deck() : split_frame_deck();
  const bool ok = write_text(d / "Vorlandeck.inp", particle_deck(*c)) && write_text(d / "clump.dat", clump_file(bed)) &&
                  (!frame || write_text(d / "TRAVLOK.INP", frame_text)) &&
                  write_text(d / "SleeperForce.txt", load_table());
  if (!ok) {
    std::fprintf(stderr, "make_sample: cannot write the deck set into %s\n", dir.c_str());
    return 1;
  }
  std::printf("make_sample: %s %s case in %s: %d clumps, %zu spheres\n", small ? "small" : "full", name,
              dir.c_str(), static_cast<int>(bed.size()), spheres);
  return 0;
}
