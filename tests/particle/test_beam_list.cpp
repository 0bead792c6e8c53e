// Element axes of a beam and the sphere-beam candidate list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;

namespace {

void make_axes_storage(beam_contact& b) {
  for (auto* a : {&b.beam_rot_a, &b.beam_rot_b, &b.beam_rot_c, &b.beam_rot_d}) a->create(3, 3, 0.0);
  for (auto* v : {&b.beam_vec_a, &b.probe_local, &b.beam_p1_local, &b.beam_p2_local, &b.beam_vec_e,
                  &b.beam_contact_point, &b.beam_vec_f, &b.beam_vec_g})
    v->create(3, 0.0);
}

struct point {
  double x, y, z;
};

void set_axes_input(beam_contact& b, point p1, point p2, point probe) {
  b.beam_p1_x = p1.x, b.beam_p1_y = p1.y, b.beam_p1_z = p1.z;
  b.beam_p2_x = p2.x, b.beam_p2_y = p2.y, b.beam_p2_z = p2.z;
  b.probe_x = probe.x, b.probe_y = probe.y, b.probe_z = probe.z;
}

// For any element: A and B are rotations, C and D their transposes, and the
// element vector maps onto (L, 0, 0); distances from end node 1 are kept.
TEST(BeamLocalCoordinates, ElementMapsOntoTheLocalXAxis) {
  const struct {
    const char* name;
    point p1, p2;
  } cases[] = {
      {"general", {0.1, 0.2, 0.3}, {0.5, -0.1, 0.7}},
      {"along x", {0.0, 0.4, 0.1}, {0.6, 0.4, 0.1}},
      {"against x", {0.6, 0.4, 0.1}, {0.0, 0.4, 0.1}},
      {"along y", {0.3, 0.0, 0.1}, {0.3, 0.55, 0.1}},
      {"vertical up", {0.3, 0.2, 0.0}, {0.3, 0.2, 0.4}},
      {"vertical down", {0.3, 0.2, 0.4}, {0.3, 0.2, 0.0}},
      {"sloped", {-0.2, 0.1, 0.0}, {0.1, -0.3, -0.6}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    captured_model c;
    beam_contact& b = c.m.beams;
    make_axes_storage(b);
    const point probe{0.05, 0.7, -0.2};
    set_axes_input(b, k.p1, k.p2, probe);
    beam_local_coordinates(c.m);
    const double dx = k.p2.x - k.p1.x, dy = k.p2.y - k.p1.y, dz = k.p2.z - k.p1.z;
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(b.beam_p2_local(1) - b.beam_p1_local(1), L, 1e-15);
    EXPECT_NEAR(b.beam_p2_local(2) - b.beam_p1_local(2), 0.0, 1e-15);
    EXPECT_NEAR(b.beam_p2_local(3) - b.beam_p1_local(3), 0.0, 1e-15);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(b.beam_rot_c(i, j), b.beam_rot_a(j, i));
        EXPECT_EQ(b.beam_rot_d(i, j), b.beam_rot_b(j, i));
        double aat = 0.0, bbt = 0.0;
        for (int l = 1; l <= 3; ++l) {
          aat += b.beam_rot_a(i, l) * b.beam_rot_a(j, l);
          bbt += b.beam_rot_b(i, l) * b.beam_rot_b(j, l);
        }
        EXPECT_NEAR(aat, i == j ? 1.0 : 0.0, 1e-15);
        EXPECT_NEAR(bbt, i == j ? 1.0 : 0.0, 1e-15);
      }
    const double wx = probe.x - k.p1.x, wy = probe.y - k.p1.y, wz = probe.z - k.p1.z;
    double local_sq = 0.0;
    for (int i = 1; i <= 3; ++i) local_sq += std::pow(b.probe_local(i) - b.beam_p1_local(i), 2);
    EXPECT_NEAR(std::sqrt(local_sq), std::sqrt(wx * wx + wy * wy + wz * wz), 1e-15);
    EXPECT_EQ(b.beam_vec_e(1), probe.x);
    EXPECT_EQ(b.beam_vec_f(2), k.p1.y);
    EXPECT_EQ(b.beam_vec_g(3), k.p2.z);
  }
}

TEST(BeamLocalCoordinates, HandComputedAxes) {
  captured_model c;
  beam_contact& b = c.m.beams;
  make_axes_storage(b);
  // Horizontal 3-4-5 element: c = 0.6, s = 0.8; the horizontal normal (-4, 3)
  // becomes local y, world z stays local z.
  set_axes_input(b, {0.0, 0.0, 0.0}, {3.0, 4.0, 0.0}, {-4.0, 3.0, 2.0});
  beam_local_coordinates(c.m);
  EXPECT_NEAR(b.probe_local(1), 0.0, 1e-15);
  EXPECT_NEAR(b.probe_local(2), 5.0, 1e-15);
  EXPECT_NEAR(b.probe_local(3), 2.0, 1e-15);
  EXPECT_NEAR(b.beam_p2_local(1), 5.0, 1e-15);
  // Vertical element pointing down: A is the identity, local x is world -z.
  set_axes_input(b, {1.0, 2.0, 3.0}, {1.0, 2.0, 1.0}, {1.5, 2.0, 2.5});
  beam_local_coordinates(c.m);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(b.beam_rot_a(i, j), i == j ? 1.0 : 0.0);
  EXPECT_EQ(b.beam_p1_local(1), -3.0);
  EXPECT_EQ(b.beam_p2_local(1), -1.0);
  EXPECT_EQ(b.probe_local(1), -2.5);
  EXPECT_EQ(b.probe_local(3), 1.5);
  // Below 1e-9 m of horizontal length the element counts as vertical.
  set_axes_input(b, {0.3, 0.2, 0.0}, {0.3 + 3e-10, 0.2 + 4e-10, 0.4}, {0.0, 0.0, 0.0});
  beam_local_coordinates(c.m);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(b.beam_rot_a(i, j), i == j ? 1.0 : 0.0);
  set_axes_input(b, {0.3, 0.2, 0.0}, {0.3 + 6e-10, 0.2 + 8e-10, 0.4}, {0.0, 0.0, 0.0});
  beam_local_coordinates(c.m);
  EXPECT_NEAR(b.beam_rot_a(1, 1), 0.6, 1e-6);
}

// The sphere-beam list over a grid of 11 x 11 x 11 cells of edge 0.01 from
// (-0.055, -0.055, -0.055), with the search margin d2 = 0.025 (2 cells).
// Radii are binary fractions so that the contact tests are exact: beam
// radius 2^-8, sphere diameter 2^-6 (the sphere touches the cylinder at a
// centre distance of 2^-7 + 2^-8 = 0.01171875 from the axis).
constexpr double beam_r = 0.00390625;
constexpr double sphere_d = 0.015625;
constexpr double touching = 0.01171875;

struct beam_bed {
  captured_model c;
  model& m = c.m;

  beam_bed(const std::vector<point>& spheres, const std::vector<point>& nodes,
           const std::vector<std::pair<int, int>>& elements, std::int32_t maxnb_w = 20) {
    sphere_state& s = m.spheres;
    const std::int32_t np = static_cast<std::int32_t>(spheres.size());
    s.np = s.sphere_capacity = np;
    for (auto* a : {&s.sphere_x, &s.sphere_y, &s.sphere_z, &s.sphere_d}) a->create(np, 0.0);
    s.sphere_clump.create(np, 1);
    for (std::int32_t i = 1; i <= np; ++i) move(i, spheres[static_cast<std::size_t>(i - 1)]), s.sphere_d(i) = sphere_d;

    cell_grid& g = m.grid;
    g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.055;
    g.cell_size = 0.01;
    g.grid_nx = g.grid_ny = g.grid_nz = 11;
    g.cell_members.create(11, 11, 11, 30, 0);
    g.cell_count.create(11, 11, 11, 0);
    for (auto* a : {&g.sphere_cell_ix, &g.sphere_cell_iy, &g.sphere_cell_iz}) a->create(np, 0);
    m.params.d2 = 0.025;

    frame_model& f = m.frame;
    const std::int32_t nn = static_cast<std::int32_t>(nodes.size());
    for (auto* a : {&f.node_x, &f.node_y, &f.node_z}) a->create(nn, 0.0);
    for (std::int32_t n = 1; n <= nn; ++n) {
      f.node_x(n) = nodes[static_cast<std::size_t>(n - 1)].x;
      f.node_y(n) = nodes[static_cast<std::size_t>(n - 1)].y;
      f.node_z(n) = nodes[static_cast<std::size_t>(n - 1)].z;
    }
    const std::int32_t ne = static_cast<std::int32_t>(elements.size());
    f.element_count = ne;
    f.elem_conn.create(ne, 3, 0);
    for (std::int32_t e = 1; e <= ne; ++e) {
      f.elem_conn(e, 1) = elements[static_cast<std::size_t>(e - 1)].first;
      f.elem_conn(e, 2) = elements[static_cast<std::size_t>(e - 1)].second;
    }

    beam_contact& b = m.beams;
    b.n_beam_elem = ne;
    b.beam_radius = beam_r;
    make_axes_storage(b);
    m.params.maxnb_w = maxnb_w;
    beam_pair_list& l = m.bpairs;
    const std::int32_t n = platform::product32(maxnb_w, ne);
    l.n_bpair = 0;
    l.bpair_elem.create(n, 0);
    l.bpair_sphere.create(n, 0);
    l.nbnb.create(ne, 0);
    for (auto* a : history(l)) a->create(n, 0.0);
  }

  static std::vector<vec1<double>*> history(beam_pair_list& l) {
    return {&l.bpair_fn,   &l.bpair_ft,   &l.bpair_vn,     &l.bpair_vt,     &l.bpair_us_x,
            &l.bpair_us_y, &l.bpair_us_z, &l.bpair_roll_x, &l.bpair_roll_y, &l.bpair_roll_z};
  }

  void move(std::int32_t i, point p) {
    m.spheres.sphere_x(i) = p.x;
    m.spheres.sphere_y(i) = p.y;
    m.spheres.sphere_z(i) = p.z;
  }

  void rebuild() {
    bin_spheres_in_cells(m);
    sphere_beam_list(m);
  }

  std::vector<std::int32_t> spheres_of(std::int32_t e) const {
    std::vector<std::int32_t> v;
    for (std::int32_t k = 1; k <= m.bpairs.n_bpair; ++k)
      if (m.bpairs.bpair_elem(k) == e) v.push_back(m.bpairs.bpair_sphere(k));
    return v;
  }
};

const std::vector<point> x_element_nodes = {{-0.02, 0.0, 0.0}, {0.02, 0.0, 0.0}};

// An element along x from -0.02 to 0.02 on the x axis. Spheres are listed in
// the order of the cell scan (z, then y, then x), not by number.
TEST(SphereBeamList, ContactCylinderAndEndNodes) {
  beam_bed bed(
      {
          {0.0, touching, 0.0},                           // 1 touches the cylinder: not listed
          {0.005, 0.0, std::nextafter(touching, 0.0)},    // 2 a hair closer: listed
          {-0.02, 0.003, 0.0},                            // 3 foot at end node 1: listed
          {0.02, 0.0, -0.003},                            // 4 foot at end node 2: listed
          {std::nextafter(0.02, 1.0), 0.0, 0.0},          // 5 just beyond node 2, on the axis
          {-0.025, 0.0, 0.001},                           // 6 beyond node 1
          {0.0, -0.045, 0.0},                             // 7 beyond the margin box
      },
      x_element_nodes, {{1, 2}});
  bed.m.spheres.sphere_d(7) = 0.1;  // reaches the axis, but its cell is not searched
  bed.rebuild();
  EXPECT_EQ(bed.spheres_of(1), (std::vector<std::int32_t>{3, 4, 2}));
  EXPECT_EQ(bed.m.bpairs.nbnb(1), 3);
  EXPECT_EQ(bed.m.bpairs.n_bpair, 3);
}

TEST(SphereBeamList, VerticalElementFindsItsSpheres) {
  for (const bool up : {true, false}) {
    SCOPED_TRACE(up ? "up" : "down");
    const point low{0.0, 0.0, -0.02}, high{0.0, 0.0, 0.02};
    beam_bed bed({{0.005, 0.0, 0.01}, {0.0, 0.005, 0.03}, {0.0, -0.009, -0.015}, {0.0, 0.013, 0.0}},
                 up ? std::vector<point>{low, high} : std::vector<point>{high, low}, {{1, 2}});
    bed.rebuild();
    EXPECT_EQ(bed.spheres_of(1), (std::vector<std::int32_t>{3, 1}));
  }
}

TEST(SphereBeamList, CoincidentEndNodesListNothing) {
  beam_bed bed({{0.0, 0.0, 0.0}, {0.001, 0.0, 0.0}}, {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}, {{1, 2}});
  bed.rebuild();
  EXPECT_EQ(bed.m.bpairs.n_bpair, 0);
  EXPECT_EQ(bed.m.bpairs.nbnb(1), 0);
}

TEST(SphereBeamList, ElementOutsideTheGridAndNoElements) {
  {
    beam_bed bed({{0.0, 0.0, 0.05}}, {{-0.02, 0.0, 0.09}, {0.02, 0.0, 0.09}}, {{1, 2}});
    bed.m.spheres.sphere_d(1) = 0.2;  // reaches the element, whose cells lie above the grid
    bed.rebuild();
    EXPECT_EQ(bed.m.bpairs.n_bpair, 0);
  }
  {
    beam_bed bed({{0.0, 0.0, 0.0}}, {}, {});
    bed.rebuild();
    EXPECT_EQ(bed.m.bpairs.n_bpair, 0);
  }
}

TEST(SphereBeamList, SphereLeftOutOfAFullCellIsNoCandidate) {
  std::vector<point> spheres;
  for (int i = 1; i <= 11; ++i) spheres.push_back({0.0001 + 0.0003 * i, 0.001, 0.001});  // one cell
  beam_bed bed(spheres, x_element_nodes, {{1, 2}});
  bed.rebuild();
  std::vector<std::int32_t> first_ten;
  for (int i = 1; i <= 10; ++i) first_ten.push_back(i);
  EXPECT_EQ(bed.spheres_of(1), first_ten);
}

// Entries of two crossing elements; the same sphere forms a pair with each.
// The history of all ten fields stays with its pair over rebuilds; a pair
// that leaves and comes back starts from zero.
TEST(SphereBeamList, HistoryIsKeptOverRebuilds) {
  beam_bed bed({{0.001, 0.001, 0.0}, {0.015, 0.0, 0.002}, {0.0, 0.015, 0.002}},
               {{-0.02, 0.0, 0.0}, {0.02, 0.0, 0.0}, {0.0, -0.02, 0.0}, {0.0, 0.02, 0.0}}, {{1, 2}, {3, 4}});
  bed.rebuild();
  ASSERT_EQ(bed.spheres_of(1), (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(bed.spheres_of(2), (std::vector<std::int32_t>{1, 3}));
  beam_pair_list& l = bed.m.bpairs;
  auto tag = [&](std::int32_t k) { return 10.0 * l.bpair_elem(k) + l.bpair_sphere(k); };
  auto fields = beam_bed::history(l);
  for (std::int32_t k = 1; k <= l.n_bpair; ++k)
    for (std::size_t h = 0; h < fields.size(); ++h) (*fields[h])(k) = tag(k) + 0.01 * static_cast<double>(h);

  // Sphere 2 leaves element 1: the pairs of element 2 move down one entry.
  bed.move(2, {0.015, 0.0, 0.03});
  bed.rebuild();
  ASSERT_EQ(l.n_bpair, 3);
  ASSERT_EQ(bed.spheres_of(1), (std::vector<std::int32_t>{1}));
  for (std::int32_t k = 1; k <= 3; ++k)
    for (std::size_t h = 0; h < fields.size(); ++h)
      EXPECT_EQ((*fields[h])(k), tag(k) + 0.01 * static_cast<double>(h)) << k << " " << h;

  // It comes back: a new pair.
  bed.move(2, {0.015, 0.0, 0.002});
  bed.rebuild();
  ASSERT_EQ(bed.spheres_of(1), (std::vector<std::int32_t>{1, 2}));
  for (std::size_t h = 0; h < fields.size(); ++h) {
    EXPECT_EQ((*fields[h])(1), 11.0 + 0.01 * static_cast<double>(h));
    EXPECT_EQ((*fields[h])(2), 0.0);
    EXPECT_EQ((*fields[h])(4), 23.0 + 0.01 * static_cast<double>(h));
  }
}

// Spheres of several diameters on and around the contact cylinders of
// oblique, axis-parallel, vertical and nearly vertical elements (a hair
// inside and outside the surface, feet at and beyond the end nodes), with a
// margin that searches the whole grid: the list holds exactly the spheres of
// the cells, in cell order, that pass the contact test in element axes.
TEST(SphereBeamList, ListHoldsEverySphereThatPassesTheContactTest) {
  const std::vector<point> nodes = {{-0.03, -0.02, -0.01},  {0.025, 0.03, 0.02}, {-0.04, 0.01, 0.0},
                                    {0.04, 0.01, 0.0},      {0.01, -0.03, -0.03}, {0.01, -0.03, 0.03},
                                    {-0.02, 0.02, -0.03},   {-0.02 + 5e-10, 0.02, 0.03}, {0.0, -0.04, 0.01},
                                    {-0.01, 0.035, -0.025}};
  const std::vector<std::pair<int, int>> elements = {{1, 2}, {3, 4}, {6, 5}, {7, 8}, {9, 10}};
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double feet[] = {0.0, 1.0, -1e-12, 1.0 + 1e-12, -0.1, 1.1};
  const double offsets[] = {-1e-12, 1e-12, -1e-7, 1e-7, 0.0};
  std::vector<point> spheres;
  std::vector<double> diameters;
  for (int k = 0; k < 600; ++k) {
    const auto& [n1, n2] = elements[static_cast<std::size_t>(k) % elements.size()];
    const point a = nodes[static_cast<std::size_t>(n1 - 1)], b = nodes[static_cast<std::size_t>(n2 - 1)];
    const double d = 0.004 + 0.012 * u(gen);
    const double t = k % 3 == 0 ? feet[(k / 3) % 6] : -0.2 + 1.4 * u(gen);
    const double reach = 0.5 * d + beam_r;
    const double r = k % 2 == 0 ? reach * (1.0 + offsets[(k / 2) % 5]) : 2.0 * reach * u(gen);
    // A unit vector across the element, every fourth time along a world axis
    // (the sphere then lies on a face of the element's widened box).
    const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
    double vx = u(gen) - 0.5, vy = u(gen) - 0.5, vz = u(gen) - 0.5;
    if (k % 4 == 0) {
      const int axis = (k / 4) % 3;
      const double e_axis = axis == 0 ? ex : axis == 1 ? ey : ez;
      const int across = std::abs(e_axis) > 0.5 * len ? (axis + 1) % 3 : axis;
      vx = across == 0 ? 1.0 : 0.0, vy = across == 1 ? 1.0 : 0.0, vz = across == 2 ? 1.0 : 0.0;
    }
    const double along = (vx * ex + vy * ey + vz * ez) / (len * len);
    vx -= along * ex, vy -= along * ey, vz -= along * ez;
    const double vl = std::sqrt(vx * vx + vy * vy + vz * vz);
    spheres.push_back({a.x + t * ex + r * vx / vl, a.y + t * ey + r * vy / vl, a.z + t * ez + r * vz / vl});
    diameters.push_back(d);
  }
  beam_bed bed(spheres, nodes, elements, 600);
  for (std::int32_t i = 1; i <= bed.m.spheres.np; ++i) bed.m.spheres.sphere_d(i) = diameters[static_cast<std::size_t>(i - 1)];
  bed.m.params.d2 = 1.0;  // a margin of 100 cells
  bed.rebuild();

  model& m = bed.m;
  beam_contact& bc = m.beams;
  std::int32_t listed = 0;
  for (std::int32_t e = 1; e <= bc.n_beam_elem; ++e) {
    SCOPED_TRACE("element " + std::to_string(e));
    const point a = nodes[static_cast<std::size_t>(m.frame.elem_conn(e, 1) - 1)];
    const point b = nodes[static_cast<std::size_t>(m.frame.elem_conn(e, 2) - 1)];
    std::vector<std::int32_t> expected;
    for (std::int32_t iz = 1; iz <= 11; ++iz)
      for (std::int32_t iy = 1; iy <= 11; ++iy)
        for (std::int32_t ix = 1; ix <= 11; ++ix)
          for (std::int32_t slot = 1; slot <= m.grid.cell_count(ix, iy, iz); ++slot) {
            const std::int32_t sp = m.grid.cell_members(ix, iy, iz, slot);
            set_axes_input(bc, a, b, {m.spheres.sphere_x(sp), m.spheres.sphere_y(sp), m.spheres.sphere_z(sp)});
            beam_local_coordinates(m);
            const double xs = bc.probe_local(1), ys = bc.probe_local(2), zs = bc.probe_local(3);
            const double x1 = bc.beam_p1_local(1), y1 = bc.beam_p1_local(2), z1 = bc.beam_p1_local(3);
            const double x2 = bc.beam_p2_local(1);
            const double rho = std::sqrt((ys - y1) * (ys - y1) + (zs - z1) * (zs - z1));
            if (0.5 * m.spheres.sphere_d(sp) + (beam_r - rho) > 0 && std::min(x1, x2) <= xs && xs <= std::max(x1, x2))
              expected.push_back(sp);
          }
    EXPECT_EQ(bed.spheres_of(e), expected);
    EXPECT_GT(expected.size(), 20u);
    listed += static_cast<std::int32_t>(expected.size());
  }
  EXPECT_EQ(m.bpairs.n_bpair, listed);
}

TEST(SphereBeamList, MoreSpheresThanMaxnbWStopsBeforeTheEntryIsStored) {
  beam_bed bed({{0.0, 0.0, 0.0}, {0.01, 0.0, 0.0}}, x_element_nodes, {{1, 2}}, 1);
  try {
    bed.rebuild();
    FAIL() << "the run goes on";
  } catch (const platform::run_ended&) {
  }
  EXPECT_NE(bed.c.console_text().find("... maxnb_w IS TOO SMALL ..."), std::string::npos) << bed.c.console_text();
  EXPECT_EQ(bed.m.bpairs.n_bpair, 1);
  EXPECT_EQ(bed.m.bpairs.nbnb(1), 1);
  EXPECT_EQ(bed.m.bpairs.bpair_sphere(1), 1);
}

}  // namespace
