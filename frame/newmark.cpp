// Newmark average-acceleration stepping of the frame (beta 1/4, gamma 1/2),
// one frame step every 20 particle steps once the preparatory stages are
// over, and the exchange with the particle engine: sphere-beam contact loads
// in, node positions out; element end forces after every particle step.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"

// Advances the frame's linear equation of motion implicitly and recovers element end forces from
// the result. newmark_setup has to run first: it fixes the time step, builds the effective
// stiffness once, keeps a copy of it and solves for the starting acceleration. Each frame_step
// that is due then gathers the contact loads, turns the previous displacement, velocity and
// acceleration into equivalent loads, solves for the new displacement and derives the other two
// from it. element_end_forces reads new_displacement, so between frame steps it works from the
// same displacements. Nodal vectors are 1-based with six entries per node, translations first.
void newmark_setup(model& m) {
  platform::call_scope scope(m.io, "newmark_setup");
  frame_model& f = m.frame;
  f.frame_dt = 20.0 * m.params.dtdem;
  // newmark_b is dt / 4 and newmark_b2 is dt^2 / 4. With dt = 0.02 they are 0.005 and 0.0001, so
  // damping enters the effective stiffness with 0.5 / 0.005 = 100 and mass with 1 / 0.0001 =
  // 10000.
  f.newmark_b = 0.25 * f.frame_dt;
  f.newmark_b2 = f.frame_dt * f.newmark_b;
  const double b = f.newmark_b;
  const double b2 = f.newmark_b2;

  apply_constraints(m);

  // K + (2 / dt) C + (4 / dt^2) M.
  for (platform::index_t i = 1; i <= f.keff_work.size1(); ++i) {
    for (platform::index_t j = 1; j <= f.keff_work.size2(); ++j) {
      f.keff_work(i, j) = ((f.c_band(i, j) * 0.5) / b + f.m_band(i, j) / b2) + f.k_band(i, j);
    }
  }

  for (std::int32_t i = 1; i <= f.dof_count; ++i) {
    f.accel_rhs(i) = f.load_vector(i);
    f.frame_displacement(i) = 0.0;
    f.frame_velocity(i) = 0.0;
  }
  for (platform::index_t i = 1; i <= f.m_band.size1(); ++i) {
    // The solve runs on this copy because the inertia load of every frame step still needs m_band
    // intact.
    for (platform::index_t j = 1; j <= f.m_band.size2(); ++j) f.m_work(i, j) = f.m_band(i, j);
  }

  // At rest, M a0 = F.
  banded_solve(m.io, f.m_work, f.accel_rhs, f.dof_count, f.band_width);
  for (std::int32_t i = 1; i <= f.dof_count; ++i) f.frame_acceleration(i) = f.accel_rhs(i);

  for (platform::index_t i = 1; i <= f.keff_work.size1(); ++i) {
    for (platform::index_t j = 1; j <= f.keff_work.size2(); ++j) f.keff_saved(i, j) = f.keff_work(i, j);
  }
}

// With beta 0.25 the weights are 4 / dt^2 on U, 4 / dt on V and 0.5 / 0.25 - 1 = 1 on A. Weighting
// the state first leaves a single band product with M.
void newmark_inertia_load(double beta, double /*gamma*/, std::int32_t n, const vec1<double>& U,
                          const vec1<double>& V, const vec1<double>& A, const arr2<double>& M,
                          vec1<double>& out, double dt, std::int32_t bw) {
  vec1<double> t;
  t.create(n);
  for (std::int32_t i = 1; i <= n; ++i) {
    t(i) = (U(i) / (dt * (beta * dt)) + V(i) / (beta * dt)) + A(i) * (0.5 / beta - 1.0);
  }
  band_product(M, t, n, bw, out);
}

// With beta 0.25 and gamma 0.5 the weights are 2 / dt on U and 1 on V, while A drops out because
// 0.5 * 0.5 - 0.25 = 0.
void newmark_damping_load(double beta, double gamma, std::int32_t n, const vec1<double>& U,
                          const vec1<double>& V, const vec1<double>& A, const arr2<double>& C,
                          vec1<double>& out, double dt, std::int32_t bw) {
  vec1<double> t;
  t.create(n);
  for (std::int32_t i = 1; i <= n; ++i) {
    t(i) = (U(i) * gamma) / (beta * dt) + (V(i) * (gamma - beta)) / beta +
           (A(i) * ((0.5 * gamma - beta) * dt)) / beta;
  }
  band_product(C, t, n, bw, out);
}

void update_node_positions(model& m, std::int32_t count, const vec1<double>& D) {
  frame_model& f = m.frame;
  for (std::int32_t n = 1; n <= count; ++n) {
    // Positions are rebuilt from the reference coordinates, so D must hold total displacements,
    // not increments. Node 2 takes entries 7, 8 and 9.
    f.node_x(n) = f.node_x0(n) + D(6 * n - 5);
    f.node_y(n) = f.node_y0(n) + D(6 * n - 4);
    f.node_z(n) = f.node_z0(n) + D(6 * n - 3);
  }
}

void frame_step(model& m) {
  const std::int32_t t0 = 3 * m.steps.stable_third_steps + 2 * m.steps.growth_half_steps;
  const std::int32_t step = m.steps.ITIMEfem;
  // The interval of 20 must match the factor in frame_dt, or frame time and particle time drift
  // apart. With t0 = 410 the first step to pass is 420.
  if (!(step >= t0 && step % 20 == 0)) return;

  platform::call_scope scope(m.io, "frame_step");
  frame_model& f = m.frame;
  nodal_loads& r = m.loads;
  const std::int32_t n = f.dof_count;
  const double b = f.newmark_b;
  const double b2 = f.newmark_b2;
  const double dt = f.frame_dt;

  // Only the horizontal contact forces reach the frame; the vertical ones
  // and any contact moments are dropped.
  if (r.n_load_rec >= 1) {
    for (std::int32_t k = 1; k <= r.n_load_rec; ++k) {
      r.load_nodal(3, 1, k) = 0.0;
      r.load_nodal(3, 2, k) = 0.0;
    }
  }
  for (std::int32_t k = 1; k <= r.n_load_rec; ++k) {
    const std::int32_t e = r.load_elem(k);
    const std::int32_t n1 = f.elem_conn(e, 1);
    const std::int32_t n2 = f.elem_conn(e, 2);
    for (int c = 1; c <= 3; ++c) {
      // Added, so records on the same element or on elements sharing a node accumulate. Entries 4
      // to 6 of a node, its rotations, receive nothing here.
      f.load_vector(6 * (n1 - 1) + c) += r.load_nodal(c, 1, k);
      f.load_vector(6 * (n2 - 1) + c) += r.load_nodal(c, 2, k);
    }
  }
  for (std::int32_t i = 1; i <= n; ++i) f.load_copy(i) = f.load_vector(i);

  vec1<double>& U = f.frame_displacement;
  vec1<double>& V = f.frame_velocity;
  vec1<double>& A = f.frame_acceleration;
  newmark_inertia_load(0.25, 0.5, n, U, V, A, f.m_band, f.inertia_load, dt, f.band_width);
  newmark_damping_load(0.25, 0.5, n, U, V, A, f.c_band, f.damping_load, dt, f.band_width);
  for (std::int32_t i = 1; i <= n; ++i) {
    f.effective_load(i) = (f.damping_load(i) + f.inertia_load(i)) + f.load_copy(i);
  }

  // The elimination destroys its matrix: solve on a fresh copy.
  for (platform::index_t i = 1; i <= f.keff_saved.size1(); ++i) {
    for (platform::index_t j = 1; j <= f.keff_saved.size2(); ++j) f.keff_work(i, j) = f.keff_saved(i, j);
  }
  banded_solve(m.io, f.keff_work, f.effective_load, n, f.band_width);

  // The solve leaves its solution in the right-hand side, so effective_load now holds
  // displacements.
  for (std::int32_t i = 1; i <= n; ++i) f.new_displacement(i) = f.effective_load(i);
  for (std::int32_t i = 1; i <= n; ++i) {
    // This is 4 / dt^2 times the displacement change left after dt V and dt^2 / 4 A. With U = 0, V
    // = 1, A = 0, dt = 0.02 and a new displacement of 0.02, nothing is left and the acceleration
    // is zero.
    f.new_acceleration(i) =
        (((0.0 - V(i)) - A(i) * b) * dt + (f.new_displacement(i) - U(i))) * (1.0 / b2);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    f.new_velocity(i) = (f.new_acceleration(i) + A(i)) * (0.5 * dt) + V(i);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    // The old state is overwritten only here because both formulas above still read it.
    U(i) = f.new_displacement(i);
    V(i) = f.new_velocity(i);
    A(i) = f.new_acceleration(i);
  }
  update_node_positions(m, f.node_count, f.new_displacement);
}

void element_end_forces(model& m) {
  frame_model& f = m.frame;
  for (std::int32_t e = 1; e <= f.element_count; ++e) {
    const double L = frame_element_stiffness(f, e, 1);
    const std::int32_t n1 = f.elem_conn(e, 1);
    const std::int32_t n2 = f.elem_conn(e, 2);
    vec1<double>& a = f.elem_vec_a;
    vec1<double>& b = f.elem_vec_b;
    for (int k = 1; k <= 6; ++k) {
      // elem_vec_a serves twice: global end displacements here, fixed-end forces further down. The
      // transformation into elem_vec_b must come between the two uses.
      a(k) = f.new_displacement(6 * (n1 - 1) + k);
      a(6 + k) = f.new_displacement(6 * (n2 - 1) + k);
    }
    // Element displacements in local axes.
    for (int i = 1; i <= 12; ++i) {
      double s = 0.0;
      for (int j = 1; j <= 12; ++j) s += f.elem_transform(i, j) * a(j);
      b(i) = s;
    }

    // Fixed-end forces of the distributed load (the equivalent loads reversed).
    const double wy = f.elem_udl(e, 1);
    const double wz = f.elem_udl(e, 2);
    if (std::abs(wy) > 0.0 || std::abs(wz) > 0.0) {
      // For wy = -12 and L = 2, q1 is 12 at both ends and m1 is 4, entered as 4 at the first end
      // and -4 at the second.
      const double q1 = wy * (-0.5) * L;
      const double q2 = wz * (-0.5) * L;
      const double m1 = (wy * L * L) / (-12.0);
      const double m2 = (wz * L * L) / 12.0;
      a(1) = 0.0;
      a(2) = q1;
      a(3) = q2;
      a(4) = 0.0;
      a(5) = m2;
      a(6) = m1;
      a(7) = 0.0;
      a(8) = q1;
      a(9) = q2;
      a(10) = 0.0;
      a(11) = 0.0 - m2;
      a(12) = 0.0 - m1;
    } else {
      // Needed because a still holds the displacements, which would otherwise be added to the end
      // forces.
      for (int i = 1; i <= 12; ++i) a(i) = 0.0;
    }

    for (int i = 1; i <= 12; ++i) {
      double s = 0.0;
      for (int j = 1; j <= 12; ++j) s += f.elem_k_local(i, j) * b(j);
      f.elem_end_force(i) = a(i) + s;
    }
    // Overwritten, not summed: the highest-numbered element wins at a shared node.
    for (int k = 1; k <= 6; ++k) f.node_end_force(6 * (n1 - 1) + k) = f.elem_end_force(k);
    // With element 1 joining nodes 1 and 2 and element 2 joining nodes 2 and 3, node 2 ends up
    // with the first-end forces of element 2.
    for (int k = 1; k <= 6; ++k) f.node_end_force(6 * (n2 - 1) + k) = f.elem_end_force(6 + k);
  }
}
