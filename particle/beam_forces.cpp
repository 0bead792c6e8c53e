// Contact forces between the spheres and the beam elements of the frame,
// taken as cylinders of the beam radius around the element axes. The force
// on the sphere goes into its clump; the force on the element is shared
// between its end nodes as nodal load records for the frame step.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "particle/contact_law.hpp"
#include "particle/particle.hpp"

namespace {

// The sphere-beam forces of both boxes; only the track box keeps the contact
// point of every listed pair as an extra particle of its snapshots.
void sphere_beam_contacts(model& m, bool contact_points) {
  // The records describe this step only.
  nodal_loads& ld = m.loads;
  ld.n_load_rec = 0;
  ld.load_elem.fill(0);
  ld.load_nodal.fill(0.0);

  const run_parameters& p = m.params;
  sphere_state& s = m.spheres;
  beam_pair_list& l = m.bpairs;
  beam_contact& b = m.beams;
  clump_state& c = m.clumps;
  const frame_model& fr = m.frame;

  const std::int32_t Cmode = p.Cmode;
  const double pi = p.pi, dtdem = p.dtdem;
  const double rns = p.rns, rzs = p.rzs, nu = p.poisson_ratio;
  const double E = p.young_modulus;
  const double hertz_cn = 1.5 * p.hertz_damping;
  const std::int32_t np = s.np;

  const std::int32_t n = l.n_bpair;
  for (std::int32_t a = 1; a <= n; ++a) {
    const std::int32_t e = l.bpair_elem(a), i = l.bpair_sphere(a);

    // Sphere centre and end nodes in element axes.
    const std::int32_t n1 = fr.elem_conn(e, 1), n2 = fr.elem_conn(e, 2);
    b.beam_p1_x = fr.node_x(n1);
    b.beam_p1_y = fr.node_y(n1);
    b.beam_p1_z = fr.node_z(n1);
    b.beam_p2_x = fr.node_x(n2);
    b.beam_p2_y = fr.node_y(n2);
    b.beam_p2_z = fr.node_z(n2);
    b.probe_x = s.sphere_x(i);
    b.probe_y = s.sphere_y(i);
    b.probe_z = s.sphere_z(i);
    beam_local_coordinates(m);
    const double xs = b.probe_local(1), ys = b.probe_local(2), zs = b.probe_local(3);
    const double x1 = b.beam_p1_local(1), y1 = b.beam_p1_local(2), z1 = b.beam_p1_local(3);
    const double x2 = b.beam_p2_local(1);

    // Nearest point of the cylinder surface, at the sphere's axial position.
    const double rho = std::sqrt((ys - y1) * (ys - y1) + (zs - z1) * (zs - z1));
    const double f = (rho - b.beam_radius) / rho;
    b.beam_vec_a(1) = xs;
    b.beam_vec_a(2) = ys + (y1 - ys) * f;
    b.beam_vec_a(3) = zs + (z1 - zs) * f;
    // Back to world axes: first undo the tilt, then the turn about z.
    double t[3];
    for (int r = 1; r <= 3; ++r) {
      double sum = 0.0;
      for (int q = 1; q <= 3; ++q) sum = sum + b.beam_rot_d(r, q) * b.beam_vec_a(q);
      t[r - 1] = sum;
    }
    for (int r = 1; r <= 3; ++r) {
      double sum = 0.0;
      for (int q = 1; q <= 3; ++q) sum = sum + b.beam_rot_c(r, q) * t[q - 1];
      b.beam_contact_point(r) = sum;
    }
    const double cx = b.beam_contact_point(1), cy = b.beam_contact_point(2),
                 cz = b.beam_contact_point(3);

    const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
    const double R = 0.5 * s.sphere_d(i);
    const double dx = cx - x, dy = cy - y, dz = cz - z;
    const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);

    contact_history h{l.bpair_fn(a), l.bpair_ft(a), l.bpair_us_x(a), l.bpair_us_y(a),
                      l.bpair_us_z(a)};
    if (dist <= 1.2f * R) {
      // In reach: evaluated whether the sphere overlaps the cylinder or not.
      const contact_geometry g{dx / dist, dy / dist, dz / dist, std::max(0.0, R - dist)};
      const contact_motion v{s.sphere_vx(i) - b.elem_vx(e),
                             s.sphere_vy(i) - b.elem_vy(e),
                             s.sphere_vz(i) - b.elem_vz(e),
                             R, s.sphere_wx(i), s.sphere_wy(i), s.sphere_wz(i),
                             0.0, 0.0, 0.0, 0.0};

      contact_constants k{0.0, 0.0, 0.0, 0.0};
      if (Cmode == 1) {
        const double zeta = restitution_damping_ratio(b.elem_eps(e), pi);
        k.kn = pi * R * b.beam_mat_a;
        k.kt = rns * k.kn;
        const double mass = 1.3333334f * pi * (R * R * R) * b.beam_mat_b;
        k.cn = 2.0 * zeta * std::sqrt(k.kn * mass);
        k.cs = rzs * k.cn;
      } else if (Cmode == 2) {
        k.kn = pi * R * E;
        k.kt = b.beam_mat_c / (2.0 - nu) * 5.3333335f * std::sqrt(g.delta * R);
        k.cn = hertz_cn * std::sqrt(g.delta) * k.kn;
        k.cs = rzs * k.cn;
      }

      const contact_result F =
          contact_law<contact_partner::beam>(Cmode, g, v, k, b.elem_mu(e), dtdem, h);
      l.bpair_vn(a) = F.vn;
      l.bpair_vt(a) = F.vt;

      const std::int32_t ic = s.sphere_clump(i);
      if (ic != 0) {
        const double rx = cx - c.clump_x(ic), ry = cy - c.clump_y(ic), rz = cz - c.clump_z(ic);
        c.clump_fx(ic) = c.clump_fx(ic) - F.fx;
        c.clump_fy(ic) = c.clump_fy(ic) - F.fy;
        c.clump_fz(ic) = c.clump_fz(ic) - F.fz;
        c.clump_mx(ic) = c.clump_mx(ic) - (ry * F.fz - rz * F.fy);
        c.clump_my(ic) = c.clump_my(ic) - (rz * F.fx - rx * F.fz);
        c.clump_mz(ic) = c.clump_mz(ic) - (rx * F.fy - ry * F.fx);
      }

      // End shears of a beam clamped at both ends under the point load F at
      // the sphere's axial position (cubic Hermite weights).
      const double a1 = std::fabs(xs - x1), b1 = std::fabs(xs - x2);
      const double len = std::fabs(x1 - x2);
      const double L3 = len * len * len;
      const std::int32_t k_rec = ld.n_load_rec + 1;
      ld.load_elem(k_rec) = e;
      const double Fi[3] = {F.fx, F.fy, F.fz};
      for (int q = 1; q <= 3; ++q) {
        ld.load_nodal(q, 1, k_rec) = Fi[q - 1] * (b1 * b1) * (3.0 * a1 + b1) / L3;
        ld.load_nodal(q, 2, k_rec) = Fi[q - 1] * (a1 * a1) * (a1 + 3.0 * b1) / L3;
      }
      ld.n_load_rec = k_rec;
    } else {
      clear_contact_history(h);
      l.bpair_vn(a) = 0.0;
      l.bpair_vt(a) = 0.0;
    }
    l.bpair_fn(a) = h.fn;
    l.bpair_ft(a) = h.ft;
    l.bpair_us_x(a) = h.us_x;
    l.bpair_us_y(a) = h.us_y;
    l.bpair_us_z(a) = h.us_z;

    // The contact point follows the spheres as an extra particle of the
    // snapshots, in reach or not.
    if (!contact_points) continue;
    b.bcontact_sphere(a) = i;
    b.bcontact_id(a) = np + a;
    b.bcontact_x(np + a) = cx;
    b.bcontact_y(np + a) = cy;
    b.bcontact_z(np + a) = cz;
  }
}

}  // namespace

void sphere_beam_forces(model& m) {
  platform::call_scope scope(m.io, "sphere_beam_forces");
  sphere_beam_contacts(m, true);
}

void sphere_beam_forces_splitbox(model& m) {
  platform::call_scope scope(m.io, "sphere_beam_forces_splitbox");
  sphere_beam_contacts(m, false);
}
