// Small frame decks for the frame tests: a deck is described by its records,
// written as TRAVLOK.INP text into a scratch directory and read through unit 10.
#pragma once

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.hpp"
#include "support/test_support.hpp"

namespace frame_decks {

struct node_rec {
  std::int32_t n;
  double x, y, z;
};
struct elem_rec {
  std::int32_t e, n1, n2, n3;
  double mat, A, Iy, Iz, J, wy, wz;
};
struct dof_rec {
  std::int32_t dof;
  double value;
};
struct material_rec {
  std::int32_t m;
  double E, G;
};
struct constraint_rec {
  double b1;
  std::int32_t d1;
  double b2;
  std::int32_t d2;
  double b3;
};

struct deck {
  std::int32_t node_count = 0;
  std::int32_t extra_node_count = 0;
  std::int32_t nodes_per_element = 2;
  std::int32_t dofs_per_node = 6;
  std::vector<node_rec> nodes;  // frame nodes and reference points, in deck order
  std::vector<elem_rec> elements;
  std::vector<dof_rec> supports;
  std::vector<dof_rec> loads;
  std::vector<material_rec> materials;
  std::vector<constraint_rec> constraints;
  std::string title = "test frame";

  // Clamps all six degrees of freedom of a node.
  void clamp(std::int32_t n) {
    for (int k = 1; k <= 6; ++k) supports.push_back({6 * (n - 1) + k, 0.0});
  }
};

inline std::string num(double v) {
  std::ostringstream s;
  s << std::setprecision(17) << v;
  return s.str();
}

inline std::string deck_text(const deck& d) {
  std::ostringstream s;
  s << "FRAME DECK\n" << d.title << "\nNN NE NM NDIM NNE NDF NEXTRA\n";
  s << d.node_count << " " << d.elements.size() << " " << d.materials.size() << " 3 " << d.nodes_per_element
    << " " << d.dofs_per_node << " " << d.extra_node_count << "\n";
  s << "NBC NLOAD NMPC\n" << d.supports.size() << " " << d.loads.size() << " " << d.constraints.size() << "\n";
  s << "NODES\n";
  for (const auto& n : d.nodes) s << n.n << " " << num(n.x) << " " << num(n.y) << " " << num(n.z) << "\n";
  s << "ELEMENTS\n";
  for (const auto& e : d.elements) {
    s << e.e << " " << e.n1 << " " << e.n2 << " " << e.n3 << " " << num(e.mat) << " " << num(e.A) << " "
      << num(e.Iy) << " " << num(e.Iz) << " " << num(e.J) << " " << num(e.wy) << " " << num(e.wz) << "\n";
  }
  s << "SUPPORTS\n";
  for (const auto& r : d.supports) s << r.dof << " " << num(r.value) << "\n";
  s << "LOADS\n";
  for (const auto& r : d.loads) s << r.dof << " " << num(r.value) << "\n";
  s << "MATERIALS\n";
  for (const auto& r : d.materials) s << r.m << " " << num(r.E) << " " << num(r.G) << "\n";
  if (!d.constraints.empty()) {
    s << "CONSTRAINTS\n";
    for (const auto& c : d.constraints) {
      s << num(c.b1) << " " << c.d1 << " " << num(c.b2) << " " << c.d2 << " " << num(c.b3) << "\n";
    }
  }
  return s.str();
}

// Writes the deck text as TRAVLOK.INP in a scratch directory, opens unit 10
// on it as the main program does and reads it.
inline void read_deck_text(model& m, const std::string& scratch, const std::string& text) {
  const std::string dir = testing_support::scratch_dir(scratch);
  const std::string path = dir + "/TRAVLOK.INP";
  testing_support::write_file(path, text);
  platform::open_unit(m.io, 10, path, platform::file_status::old_file);
  read_frame_deck(m);
}

inline void read_deck(model& m, const std::string& scratch, const deck& d) {
  read_deck_text(m, scratch, deck_text(d));
}

// A straight beam of n_elem equal elements from p0 along the unit direction
// dir, length len; the reference point ref (an extra node) orients every element.
struct beam_geometry {
  double p0[3];
  double dir[3];
  double len;
  double ref[3];
};

inline deck straight_beam(const beam_geometry& g, int n_elem, double A, double Iy, double Iz, double J,
                          double E, double G, double wy = 0.0, double wz = 0.0) {
  deck d;
  d.node_count = n_elem + 1;
  d.extra_node_count = 1;
  for (int i = 0; i <= n_elem; ++i) {
    const double s = g.len * i / n_elem;
    d.nodes.push_back({i + 1, g.p0[0] + s * g.dir[0], g.p0[1] + s * g.dir[1], g.p0[2] + s * g.dir[2]});
  }
  d.nodes.push_back({n_elem + 2, g.ref[0], g.ref[1], g.ref[2]});
  for (int e = 1; e <= n_elem; ++e) d.elements.push_back({e, e, e + 1, n_elem + 2, 1.0, A, Iy, Iz, J, wy, wz});
  d.materials.push_back({1, E, G});
  return d;
}

}  // namespace frame_decks
