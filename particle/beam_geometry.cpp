// Axes of a beam element: the rotation about z that turns the element's
// horizontal projection onto x, then the rotation about y that turns the
// element itself onto x. The probe point and both end nodes are expressed in
// these axes as absolute points, so the local x of end node 2 exceeds that of
// end node 1 by the element length and both share their local y and z.
#include <cmath>

#include "particle/particle.hpp"

namespace {

// r := M v, each component summed over the columns in order.
void rotate(const arr2<double>& M, const double v[3], double r[3]) {
  for (int i = 1; i <= 3; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) sum = sum + M(i, j) * v[j - 1];
    r[i - 1] = sum;
  }
}

void to_element_axes(beam_contact& b, const double p[3], vec1<double>& local) {
  double t[3], r[3];
  rotate(b.beam_rot_a, p, t);
  rotate(b.beam_rot_b, t, r);
  for (int i = 1; i <= 3; ++i) local(i) = r[i - 1];
}

}  // namespace

void beam_local_coordinates(model& m) {
  beam_contact& b = m.beams;
  const double dx = b.beam_p2_x - b.beam_p1_x;
  const double dy = b.beam_p2_y - b.beam_p1_y;
  const double dz = b.beam_p2_z - b.beam_p1_z;
  const double h = std::sqrt(dx * dx + dy * dy);
  const double L = std::sqrt(h * h + dz * dz);
  double c = 1.0, s = 0.0;  // a vertical element keeps the world x and y
  if (!(h < 1e-9f)) {
    c = dx / h;
    s = dy / h;
  }

  arr2<double>& A = b.beam_rot_a;
  A(1, 1) = c, A(1, 2) = s, A(1, 3) = 0.0;
  A(2, 1) = -s, A(2, 2) = c, A(2, 3) = 0.0;
  A(3, 1) = 0.0, A(3, 2) = 0.0, A(3, 3) = 1.0;
  // An element with coincident end nodes has no axes: L = 0 leaves B
  // undefined and every test made in these axes fails.
  arr2<double>& B = b.beam_rot_b;
  B(1, 1) = h / L, B(1, 2) = 0.0, B(1, 3) = dz / L;
  B(2, 1) = 0.0, B(2, 2) = 1.0, B(2, 3) = 0.0;
  B(3, 1) = -dz / L, B(3, 2) = 0.0, B(3, 3) = h / L;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      b.beam_rot_c(i, j) = A(j, i);
      b.beam_rot_d(i, j) = B(j, i);
    }

  const double probe[3] = {b.probe_x, b.probe_y, b.probe_z};
  const double p1[3] = {b.beam_p1_x, b.beam_p1_y, b.beam_p1_z};
  const double p2[3] = {b.beam_p2_x, b.beam_p2_y, b.beam_p2_z};
  to_element_axes(b, probe, b.probe_local);
  to_element_axes(b, p1, b.beam_p1_local);
  to_element_axes(b, p2, b.beam_p2_local);
  // World copies of the point and the end nodes; nothing reads them, so they
  // are kept only where the work vectors have been created.
  if (b.beam_vec_e.size() < 3 || b.beam_vec_f.size() < 3 || b.beam_vec_g.size() < 3) return;
  for (int i = 1; i <= 3; ++i) {
    b.beam_vec_e(i) = probe[i - 1];
    b.beam_vec_f(i) = p1[i - 1];
    b.beam_vec_g(i) = p2[i - 1];
  }
}
