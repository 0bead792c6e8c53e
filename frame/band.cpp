// Banded global matrices of the frame: half band width, assembly of the
// element stiffness and consistent mass, Rayleigh damping, penalty supports
// and two-point constraints, equivalent loads of distributed element loads,
// and the banded Gauss elimination used by the Newmark scheme.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "frame/frame.hpp"

namespace {

constexpr double steel_density = 7860.0;  // kg/m^3, every element

}  // namespace

void compute_band_width(model& m) {
  frame_model& f = m.frame;
  f.band_width = 0;
  for (std::int32_t e = 1; e <= f.element_count; ++e) {
    const std::int32_t w = f.dofs_per_node * (std::abs(f.elem_conn(e, 1) - f.elem_conn(e, 2)) + 1);
    f.band_width = std::max(f.band_width, w);
  }
  // A constraint couples two single degrees of freedom.
  for (std::int32_t i = 1; i <= f.constraint_count; ++i) {
    f.band_width = std::max(f.band_width, std::abs(f.mpc_dof(i, 1) - f.mpc_dof(i, 2)) + 1);
  }
  platform::write_free(m.io, platform::console, {"Bandwidth = ", f.band_width});
}

void assemble_frame(model& m) {
  platform::call_scope scope(m.io, "assemble_frame");
  frame_model& f = m.frame;
  const std::int32_t n = f.dof_count;
  // The diagonal column always exists, so that a frame without elements
  // (band width 0) reads and writes only stored positions.
  const std::int32_t bw = std::max(f.band_width, 1);
  // The node numbering of the frame deck sets the band width; a band the
  // machine cannot hold ends the run with the out-of-memory error.
  platform::guard_allocation(
      m.io, 10,
      [&] {
        f.k_band.create(n, bw, 0.0);
        f.m_band.create(n, bw, 0.0);
        f.keff_work.create(n, bw);
        f.m_work.create(n, bw);
        f.keff_saved.create(n, bw);
        f.c_band.create(n, bw);
        f.node_end_force.create(n);
      },
      "band matrices of " + std::to_string(n) + " rows and band width " + std::to_string(bw) +
          " from the element end nodes of the frame deck TRAVLOK.INP");

  const std::int32_t dpn = f.dofs_per_node;
  for (std::int32_t e = 1; e <= f.element_count; ++e) {
    platform::write_free(m.io, platform::console, {"Forming Stiffness Matrix of Element ", e});
    frame_element_stiffness(f, e, 2);
    frame_element_mass(f, e, 2, steel_density);
    platform::write_free(m.io, platform::console, {".... Placing in Global Locations"});

    for (std::int32_t ii = 1; ii <= f.nodes_per_element; ++ii) {
      for (std::int32_t it = 1; it <= dpn; ++it) {
        const std::int32_t nr = dpn * (f.elem_conn(e, ii) - 1) + it;
        const std::int32_t i = dpn * (ii - 1) + it;
        for (std::int32_t jj = 1; jj <= f.nodes_per_element; ++jj) {
          for (std::int32_t jt = 1; jt <= dpn; ++jt) {
            const std::int32_t j = dpn * (jj - 1) + jt;
            const std::int32_t nc = dpn * (f.elem_conn(e, jj) - 1) + jt - nr + 1;
            // Entries below the diagonal mirror stored ones.
            if (nc >= 1) {
              f.k_band(nr, nc) += f.elem_k_global(i, j);
              f.m_band(nr, nc) += f.elem_m_global(i, j);
            }
          }
        }
      }
    }
  }
}

void form_damping(model& m) {
  frame_model& f = m.frame;
  // Rayleigh damping C = 0.272 K + 0.005 M.
  for (platform::index_t i = 1; i <= f.c_band.size1(); ++i) {
    for (platform::index_t j = 1; j <= f.c_band.size2(); ++j) {
      f.c_band(i, j) = 0.272f * f.k_band(i, j) + 0.005f * f.m_band(i, j);
    }
  }
}

void compute_penalty_number(model& m) {
  frame_model& f = m.frame;
  double p = 0.0;
  for (std::int32_t i = 1; i <= f.dof_count; ++i) {
    if (f.k_band(i, 1) > p) p = f.k_band(i, 1);
  }
  f.penalty_number = p * 10000.0;
}

void add_element_loads(model& m) {
  frame_model& f = m.frame;
  for (std::int32_t e = 1; e <= f.element_count; ++e) {
    const double wy = f.elem_udl(e, 1);
    const double wz = f.elem_udl(e, 2);
    if (!(std::abs(wy) > 0.0 || std::abs(wz) > 0.0)) continue;
    const double L = frame_element_stiffness(f, e, 1);

    // Fixed-end forces of a uniform load: half on each end, end moments w L^2 / 12.
    vec1<double>& a = f.elem_vec_a;
    a(1) = 0.0;
    a(2) = L * (wy * 0.5);
    a(3) = L * (wz * 0.5);
    a(4) = 0.0;
    a(5) = L * (L * wz) / (-12.0);
    a(6) = L * (L * wy) / 12.0;
    a(7) = 0.0;
    a(8) = L * (wy * 0.5);
    a(9) = L * (wz * 0.5);
    a(10) = 0.0;
    a(11) = L * (L * wz) / 12.0;
    a(12) = L * (L * wy) / (-12.0);

    // Back to global axes: b = T^T a.
    for (int i = 1; i <= 12; ++i) {
      double s = 0.0;
      for (int j = 1; j <= 12; ++j) s += f.elem_transform(j, i) * a(j);
      f.elem_vec_b(i) = s;
    }
    const std::int32_t n1 = f.elem_conn(e, 1);
    const std::int32_t n2 = f.elem_conn(e, 2);
    for (int k = 1; k <= 6; ++k) f.load_vector(6 * (n1 - 1) + k) += f.elem_vec_b(k);
    for (int k = 1; k <= 6; ++k) f.load_vector(6 * (n2 - 1) + k) += f.elem_vec_b(6 + k);
  }
}

void apply_supports(model& m) {
  frame_model& f = m.frame;
  for (std::int32_t i = 1; i <= f.displacement_count; ++i) {
    const std::int32_t d = f.bc_dof(i);
    f.k_band(d, 1) += f.penalty_number;
    f.load_vector(d) += f.penalty_number * f.bc_value(i);
  }
}

void apply_constraints(model& m) {
  frame_model& f = m.frame;
  const double p = f.penalty_number;
  // Penalty form of b1 u(d1) + b2 u(d2) = b3.
  for (std::int32_t i = 1; i <= f.constraint_count; ++i) {
    const std::int32_t d1 = f.mpc_dof(i, 1);
    const std::int32_t d2 = f.mpc_dof(i, 2);
    const double b1 = f.mpc_coef(i, 1);
    const double b2 = f.mpc_coef(i, 2);
    const double b3 = f.mpc_coef(i, 3);
    f.k_band(d1, 1) += b1 * (p * b1);
    f.k_band(d2, 1) += b2 * (p * b2);
    f.k_band(std::min(d1, d2), std::abs(d2 - d1) + 1) += (p * b1) * b2;
    f.load_vector(d1) += (p * b1) * b3;
    f.load_vector(d2) += (p * b2) * b3;
  }
}

namespace {

// A pivot that is zero or not finite means the frame is not held (a missing
// support) or the effective matrix is singular: stop rather than let
// infinities reach the node positions and the sphere contacts.
void check_pivot(platform::io_context& io, double pivot, std::int32_t equation) {
  if (pivot != 0.0 && std::isfinite(pivot)) return;
  std::string value = platform::format_free({pivot}).front();
  value.erase(0, value.find_first_not_of(' '));
  value.erase(value.find_last_not_of(' ') + 1);
  platform::fail_run(io, "banded_solve: singular frame system, pivot of equation " +
                             std::to_string(equation) + " is " + value +
                             " (a frame not held by its supports, or a singular matrix)");
}

}  // namespace

void banded_solve(platform::io_context& io, arr2<double>& A, vec1<double>& B, std::int32_t n,
                  std::int32_t bw) {
  platform::call_scope scope(io, "banded_solve");
  platform::write_free(io, platform::console, {"*** FORWARD ELIMINATION ***"});
  if (n >= 2) {
    for (std::int32_t k = 1; k <= n - 1; ++k) {
      check_pivot(io, A(k, 1), k);
      const std::int32_t nk = std::min(n - k + 1, bw);
      for (std::int32_t i = 2; i <= nk; ++i) {
        const double c1 = A(k, i) / A(k, 1);
        const std::int32_t i1 = k + i - 1;
        for (std::int32_t j = i; j <= nk; ++j) A(i1, j - i + 1) -= c1 * A(k, j);
        B(i1) -= c1 * B(k);
      }
    }
  }
  platform::write_free(io, platform::console, {"*** BACK SUBSTITUTION ***"});
  if (n < 1) return;  // a frame without nodes has nothing to solve
  check_pivot(io, A(n, 1), n);
  B(n) = B(n) / A(n, 1);
  for (std::int32_t ii = 1; ii <= n - 1; ++ii) {
    const std::int32_t i = n - ii;
    const double c1 = 1.0 / A(i, 1);
    const std::int32_t ni = std::min(n - i + 1, bw);
    B(i) = B(i) * c1;
    for (std::int32_t k = 2; k <= ni; ++k) B(i) -= A(i, k) * c1 * B(i + k - 1);
  }
}

void band_product(const arr2<double>& A, const vec1<double>& x, std::int32_t n, std::int32_t bw,
                  vec1<double>& y) {
  for (std::int32_t i = 1; i <= n; ++i) y(i) = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    // Column i above and on the diagonal (the mirrored lower part of row i).
    for (std::int32_t j = std::max(1, i - bw + 1); j <= i; ++j) y(i) += A(j, i - j + 1) * x(j);
    for (std::int32_t k = 2; k <= std::min(bw, n - i + 1); ++k) y(i) += A(i, k) * x(i + k - 1);
  }
}
