// Stiffness and consistent mass of a two-node space-frame element (Euler-
// Bernoulli bending in two planes, axial force, St Venant torsion), always on
// the undeformed deck geometry.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"
#include "platform/numeric.hpp"

namespace {

// Element axes from the end nodes and the reference point: local x along the
// element, local z normal to the plane of x and the reference point, y = z x x.
// Fills the block-diagonal transformation (local = T global) and returns L.
double element_axes(frame_model& f, std::int32_t e) {
  const std::int32_t n1 = f.elem_conn(e, 1);
  const std::int32_t n2 = f.elem_conn(e, 2);
  const std::int32_t n3 = f.elem_conn(e, 3);
  const double dx = f.node_xyz(n2, 1) - f.node_xyz(n1, 1);
  const double dy = f.node_xyz(n2, 2) - f.node_xyz(n1, 2);
  const double dz = f.node_xyz(n2, 3) - f.node_xyz(n1, 3);
  const double L = std::sqrt(dx * dx + dy * dy + dz * dz);

  double r[3][3];
  r[0][0] = dx / L;
  r[0][1] = dy / L;
  r[0][2] = dz / L;

  const double c3x = f.node_xyz(n3, 1) - f.node_xyz(n1, 1);
  const double c3y = f.node_xyz(n3, 2) - f.node_xyz(n1, 2);
  const double c3z = f.node_xyz(n3, 3) - f.node_xyz(n1, 3);
  const double cx = r[0][1] * c3z - r[0][2] * c3y;
  const double cy = r[0][2] * c3x - r[0][0] * c3z;
  const double cz = r[0][0] * c3y - r[0][1] * c3x;
  const double cn = std::sqrt(cx * cx + cy * cy + cz * cz);
  r[2][0] = cx / cn;
  r[2][1] = cy / cn;
  r[2][2] = cz / cn;

  r[1][0] = r[2][1] * r[0][2] - r[2][2] * r[0][1];
  r[1][1] = r[2][2] * r[0][0] - r[2][0] * r[0][2];
  r[1][2] = r[2][0] * r[0][1] - r[2][1] * r[0][0];

  f.elem_transform.fill(0.0);
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) f.elem_transform(3 * b + i + 1, 3 * b + j + 1) = r[i][j];
    }
  }
  return L;
}

// Upper triangle mirrored into the lower one.
void mirror_upper(platform::arr2<double>& k) {
  for (int i = 1; i <= 12; ++i) {
    for (int j = i + 1; j <= 12; ++j) k(j, i) = k(i, j);
  }
}

// global = T^T (local T): the product local x T first, into the global array,
// then T^T times it; the local array is left as scratch.
void rotate_to_global(const platform::arr2<double>& T, platform::arr2<double>& local,
                      platform::arr2<double>& global) {
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      double s = 0.0;
      for (int l = 1; l <= 12; ++l) s += local(i, l) * T(l, j);
      global(i, j) = s;
    }
  }
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) local(i, j) = global(i, j);
  }
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      double s = 0.0;
      for (int l = 1; l <= 12; ++l) s += T(l, i) * local(l, j);
      global(i, j) = s;
    }
  }
}

}  // namespace

double frame_element_stiffness(frame_model& f, std::int32_t e, std::int32_t flag) {
  const double L = element_axes(f, e);
  const std::int32_t mat = platform::trunc32(f.elem_material(e));
  const double E = f.material_props(mat, 1);
  const double G = f.material_props(mat, 2);
  const double A = f.elem_section(e, 1);
  const double Iy = f.elem_section(e, 2);
  const double Iz = f.elem_section(e, 3);
  const double J = f.elem_section(e, 4);

  const double a = E * A / L;
  const double t = G * J / L;
  const double bz = E * Iz / L;
  const double by = E * Iy / L;
  const double L2 = L * L;

  platform::arr2<double>& k = f.elem_k_local;
  k.fill(0.0);
  k(1, 1) = a;
  k(7, 7) = a;
  k(1, 7) = -a;
  // Bending in the local x-y plane (Iz).
  k(2, 2) = 12.0 * bz / L2;
  k(8, 8) = 12.0 * bz / L2;
  k(2, 8) = -(12.0 * bz / L2);
  k(2, 6) = 6.0 * bz / L;
  k(2, 12) = 6.0 * bz / L;
  k(6, 8) = -(6.0 * bz / L);
  k(8, 12) = -(6.0 * bz / L);
  k(6, 6) = 4.0 * bz;
  k(12, 12) = 4.0 * bz;
  k(6, 12) = 2.0 * bz;
  // Bending in the local x-z plane (Iy).
  k(3, 3) = 12.0 * by / L2;
  k(9, 9) = 12.0 * by / L2;
  k(3, 9) = -(12.0 * by / L2);
  k(3, 5) = -(6.0 * by / L);
  k(3, 11) = -(6.0 * by / L);
  k(5, 9) = 6.0 * by / L;
  k(9, 11) = 6.0 * by / L;
  k(5, 5) = 4.0 * by;
  k(11, 11) = 4.0 * by;
  k(5, 11) = 2.0 * by;
  // Torsion.
  k(4, 4) = t;
  k(10, 10) = t;
  k(4, 10) = -t;
  mirror_upper(k);

  if (flag != 1) rotate_to_global(f.elem_transform, f.elem_k_local, f.elem_k_global);
  return L;
}

double frame_element_mass(frame_model& f, std::int32_t e, std::int32_t flag, double density) {
  const double L = element_axes(f, e);
  const double A = f.elem_section(e, 1);
  const double J = f.elem_section(e, 4);
  const double L2 = L * L;

  platform::arr2<double>& m = f.elem_m_local;
  m.fill(0.0);
  m(1, 1) = 140.0;
  m(7, 7) = 140.0;
  m(1, 7) = 70.0;
  // Torsional inertia through the polar radius of gyration J / A.
  m(4, 4) = 140.0 * J / A;
  m(10, 10) = 140.0 * J / A;
  m(4, 10) = 70.0 * J / A;
  m(2, 2) = 156.0;
  m(8, 8) = 156.0;
  m(3, 3) = 156.0;
  m(9, 9) = 156.0;
  m(2, 8) = 54.0;
  m(3, 9) = 54.0;
  m(2, 6) = 22.0 * L;
  m(8, 12) = -(22.0 * L);
  m(3, 5) = -(22.0 * L);
  m(9, 11) = 22.0 * L;
  m(2, 12) = -(13.0 * L);
  m(5, 9) = -(13.0 * L);
  m(6, 8) = 13.0 * L;
  m(3, 11) = 13.0 * L;
  m(5, 5) = 4.0 * L2;
  m(6, 6) = 4.0 * L2;
  m(11, 11) = 4.0 * L2;
  m(12, 12) = 4.0 * L2;
  m(5, 11) = -(3.0 * L2);
  m(6, 12) = -(3.0 * L2);
  mirror_upper(m);

  const double s = A * L * density / 420.0;
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) m(i, j) = m(i, j) * s;
  }

  if (flag != 1) rotate_to_global(f.elem_transform, f.elem_m_local, f.elem_m_global);
  return L;
}
