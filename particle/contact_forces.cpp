// Contact forces between spheres, and between spheres and the walls of the
// track box. Each listed pair is evaluated in list order; its force and
// torque go into the sums of the clumps that own the spheres, which the clump
// integrator uses and clears. The split box adds its eleven walls, two of
// them sides that end in an edge at the split level, and records the
// contacts of its walls 7 and 9 in place of 3 and 5.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "particle/contact_law.hpp"
#include "particle/particle.hpp"

namespace {

// Spheres up to the first numbering offset are of the first material, the
// rest of the second.
void set_sphere_moduli(model& m) {
  sphere_state& s = m.spheres;
  const std::int32_t offset = m.params.sphere_offset_a;
  const double E1 = m.params.young_modulus, E2 = m.params.young_modulus_2;
  for (std::int32_t i = 1; i <= s.np; ++i) s.sphere_E(i) = i <= offset ? E1 : E2;
}

// Force F acting at point (cx, cy, cz) onto clump k, with its torque about
// the clump centre. Spheres without a clump (numbers below the offset, clump
// 0) pass no force on.
inline void add_to_clump(clump_state& c, std::int32_t k, double cx, double cy, double cz, double fx,
                         double fy, double fz) {
  if (k == 0) return;
  const double rx = cx - c.clump_x(k), ry = cy - c.clump_y(k), rz = cz - c.clump_z(k);
  c.clump_fx(k) = c.clump_fx(k) + fx;
  c.clump_fy(k) = c.clump_fy(k) + fy;
  c.clump_fz(k) = c.clump_fz(k) + fz;
  c.clump_mx(k) = c.clump_mx(k) + (ry * fz - rz * fy);
  c.clump_my(k) = c.clump_my(k) + (rz * fx - rx * fz);
  c.clump_mz(k) = c.clump_mz(k) + (rx * fy - ry * fx);
}

// The same with the reaction -F: negating F and the torque is exact.
inline void subtract_from_clump(clump_state& c, std::int32_t k, double cx, double cy, double cz,
                                double fx, double fy, double fz) {
  if (k == 0) return;
  const double rx = cx - c.clump_x(k), ry = cy - c.clump_y(k), rz = cz - c.clump_z(k);
  c.clump_fx(k) = c.clump_fx(k) - fx;
  c.clump_fy(k) = c.clump_fy(k) - fy;
  c.clump_fz(k) = c.clump_fz(k) - fz;
  c.clump_mx(k) = c.clump_mx(k) - (ry * fz - rz * fy);
  c.clump_my(k) = c.clump_my(k) - (rz * fx - rx * fz);
  c.clump_mz(k) = c.clump_mz(k) - (rx * fy - ry * fx);
}

// Contact point of a sphere centred at (x, y, z) on a wall of the track box.
// The side walls stop at the top Z2, walls 9 and 10 start at their lower
// edge Z3, and wall 4 below Z5 is the plane through (X2, Z5) and (X6, Z6).
// Only walls 1 to 11 exist.
inline bool track_wall_point(const wall_set& w, std::int32_t wall, double x, double y, double z,
                             double& cx, double& cy, double& cz) {
  cx = x;
  cy = y;
  cz = z;
  switch (wall) {
    case 1:
      cy = w.ypoint(1);
      cz = std::min(z, w.zpoint(2));
      return true;
    case 2:
      cy = w.ypoint(2);
      cz = std::min(z, w.zpoint(2));
      return true;
    case 3:
      cx = w.xpoint(5);
      if (!(z <= w.zpoint(5))) cz = std::min(z, w.zpoint(2));
      return true;
    case 4:
      if (z <= w.zpoint(5)) {
        const double X2 = w.xpoint(2), Z5 = w.zpoint(5);
        const double a = w.xpoint(6) - X2;
        const double b = Z5 - w.zpoint(6);
        const double N = 1.0 / std::sqrt(b * b + a * a);
        const double H = ((Z5 - z) * a / b + X2 - x) * (b * N);
        cx = x + b * N * H;
        cz = z + a * N * H;
      } else {
        cx = w.xpoint(2);
        cz = std::min(z, w.zpoint(2));
      }
      return true;
    case 5:
      cz = w.zpoint(1);
      return true;
    case 6:
    case 7:
      cz = w.zpoint(2);
      return true;
    case 8:
      cz = w.zpoint(3);
      return true;
    case 9:
      cx = w.xpoint(3);
      cz = std::max(z, w.zpoint(3));
      return true;
    case 10:
      cx = w.xpoint(3) + w.box_dx;
      cz = std::max(z, w.zpoint(3));
      return true;
    case 11:
      cz = w.zpoint(4);
      return true;
    default:
      return false;
  }
}

// Contact point of a sphere centred at (x, y, z), radius R, on a wall of the
// split box. The sides 4 (x = X6, lower box) and 7 (x = X7, upper box) end at
// the split level in an edge: a sphere beyond the level touches the edge
// point when it lies closer than R, and is out of contact otherwise (false,
// with the edge point as c). Only walls 1 to 11 exist.
inline bool split_wall_point(const wall_set& w, std::int32_t wall, double x, double y, double z, double R,
                             double& cx, double& cy, double& cz) {
  cx = x;
  cy = y;
  cz = z;
  auto edge = [&](double X, double Z, bool beyond) {
    if (!beyond) {
      cx = X;
      return true;
    }
    cx = X;
    cz = Z;
    const double dx = X - x, dz = Z - z;
    return std::sqrt(dx * dx + dz * dz) < R;
  };
  switch (wall) {
    case 1:
      cy = w.ypoint(1);
      return true;
    case 2:
      cy = w.ypoint(2);
      return true;
    case 3:
      cx = w.xpoint(1);
      return true;
    case 4:
      return edge(w.xpoint(6), w.zpoint(8), !(z <= w.zpoint(8)));
    case 5:
      cz = w.zpoint(1);
      return true;
    case 6:
      cz = w.zpoint(2);
      return true;
    case 7:
      return edge(w.xpoint(7), w.zpoint(7), !(z >= w.zpoint(7)));
    case 8:
      cz = w.zpoint(3);
      return true;
    case 9:
      cx = w.xpoint(8);
      return true;
    case 10:
      cz = w.zpoint(8) - 0.02f;
      return true;
    case 11:
      cz = w.zpoint(7) + 0.02f;
      return true;
    default:
      return false;
  }
}

}  // namespace

void sphere_sphere_forces(model& m) {
  platform::call_scope scope(m.io, "sphere_sphere_forces");
  set_sphere_moduli(m);

  run_parameters& p = m.params;
  sphere_state& s = m.spheres;
  sphere_pair_list& l = m.pairs;
  clump_state& c = m.clumps;

  const std::int32_t Cmode = p.Cmode;
  const double pi = p.pi, dtdem = p.dtdem, mu = p.amu;
  const double rns = p.rns, rzs = p.rzs, nu = p.poisson_ratio;
  // Constant parts of the tables, formed once per call as they would be per
  // pair (same operations, same values).
  double zn = 0.0, zs = 0.0;
  if (Cmode == 1) {
    zn = restitution_damping_ratio(p.eps, pi);
    zs = zn * rzs;
  }
  const double mass_factor = 0.5 * pi * (4.0 * p.rho2 / 3.0);
  const double hertz_cn = 1.5 * p.hertz_damping;
  bool any_contact = false;

  const std::int32_t n = l.n_pair;
  for (std::int32_t a = 1; a <= n; ++a) {
    const std::int32_t i = l.pair_i(a), j = l.pair_j(a);
    const std::int32_t ci = s.sphere_clump(i), cj = s.sphere_clump(j);
    if (ci == cj) continue;

    const double Di = s.sphere_d(i), Dj = s.sphere_d(j);
    const double Ri = 0.5 * Di, Rj = 0.5 * Dj;
    const double dx = s.sphere_x(j) - s.sphere_x(i);
    const double dy = s.sphere_y(j) - s.sphere_y(i);
    const double dz = s.sphere_z(j) - s.sphere_z(i);
    const double d2 = dx * dx + dy * dy + dz * dz;
    const double Rsum = Ri + Rj;

    contact_history h{l.pair_fn(a), l.pair_ft(a), l.pair_us_x(a), l.pair_us_y(a), l.pair_us_z(a)};
    if (!(Rsum * Rsum >= d2)) {
      clear_contact_history(h);
    } else {
      any_contact = true;
      const double dist = std::sqrt(d2);
      const contact_geometry g{dx / dist, dy / dist, dz / dist, Rsum - dist};
      const contact_motion v{s.sphere_vx(i) - s.sphere_vx(j),
                             s.sphere_vy(i) - s.sphere_vy(j),
                             s.sphere_vz(i) - s.sphere_vz(j),
                             Ri, s.sphere_wx(i), s.sphere_wy(i), s.sphere_wz(i),
                             Rj, s.sphere_wx(j), s.sphere_wy(j), s.sphere_wz(j)};

      const double Ei = s.sphere_E(i), Ej = s.sphere_E(j);
      const double Rs = Ri * Rj / (Ri + Rj);
      contact_constants k{0.0, 0.0, 0.0, 0.0};
      if (Cmode == 1) {
        k.kn = pi * Ei * Ej * Rs / (Ei + Ej);
        k.kt = rns * k.kn;
        const double mass = mass_factor * (Ri * Ri * Ri + Rj * Rj * Rj);
        const double root = std::sqrt(k.kn * mass);
        k.cn = 2.0 * zn * root;
        k.cs = 2.0 * zs * root;
      } else if (Cmode == 2) {
        const double Gi = 0.5 * Ei / (1.0 + nu), Gj = 0.5 * Ej / (1.0 + nu);
        s.sphere_G(i) = Gi;
        s.sphere_G(j) = Gj;
        k.kn = Ei * Ej / (Ei + Ej) / (1.0 - nu * nu) * 1.3333334f * std::sqrt(Rs);
        k.kt = Gi * Gj / (Gi + Gj) / (2.0 - nu) * 5.3333335f * std::sqrt(g.delta * Rs);
        k.cn = hertz_cn * std::sqrt(g.delta) * k.kn;
        k.cs = rzs * k.cn;
      }

      const contact_result f = contact_law<contact_partner::sphere>(Cmode, g, v, k, mu, dtdem, h);

      // The force acts where the centre line is divided in the ratio of the
      // diameters.
      const double cx = (s.sphere_x(i) * Dj + s.sphere_x(j) * Di) / (Di + Dj);
      const double cy = (s.sphere_y(i) * Dj + s.sphere_y(j) * Di) / (Di + Dj);
      const double cz = (s.sphere_z(i) * Dj + s.sphere_z(j) * Di) / (Di + Dj);
      subtract_from_clump(c, ci, cx, cy, cz, f.fx, f.fy, f.fz);
      add_to_clump(c, cj, cx, cy, cz, f.fx, f.fy, f.fz);
    }
    l.pair_fn(a) = h.fn;
    l.pair_ft(a) = h.ft;
    l.pair_us_x(a) = h.us_x;
    l.pair_us_y(a) = h.us_y;
    l.pair_us_z(a) = h.us_z;
  }

  // The linear model leaves its damping ratios in the run parameters, where
  // the beam contacts read them.
  if (Cmode == 1 && any_contact) {
    p.zn = zn;
    p.zs = zs;
  }
}

namespace {

// The sphere-wall forces of both boxes, which differ only in the contact
// point of a sphere on a wall, point(wall, x, y, z, R, cx, cy, cz) (false:
// out of contact whatever the distance), and in the two recorded walls.
template <class ContactPoint>
void sphere_wall_contacts(model& m, std::int32_t wall_a, std::int32_t wall_b, ContactPoint&& point) {
  wall_set& w = m.walls;
  for (std::int32_t k = 1; k <= w.Nwall; ++k) {
    w.wall_fx(k) = 0.0;
    w.wall_fy(k) = 0.0;
    w.wall_fz(k) = 0.0;
  }
  set_sphere_moduli(m);
  w.n_wall_contact = 0;
  w.n_walla_contact = 0;
  w.n_wallb_contact = 0;

  const run_parameters& p = m.params;
  sphere_state& s = m.spheres;
  wall_pair_list& l = m.wpairs;
  clump_state& c = m.clumps;

  const std::int32_t Cmode = p.Cmode;
  const double pi = p.pi, dtdem = p.dtdem;
  const double rns = p.rns, rzs = p.rzs, nu = p.poisson_ratio;
  const double mass_factor = 1.3333334f * pi * p.rho;
  const double hertz_cn = 1.5 * p.hertz_damping;

  // Damping ratio of each wall from its restitution coefficient.
  constexpr std::int32_t max_wall = 11;
  double zeta[max_wall + 1] = {};
  if (Cmode == 1)
    for (std::int32_t k = 1; k <= std::min(w.Nwall, max_wall); ++k)
      zeta[k] = restitution_damping_ratio(w.wall_eps(k), pi);

  const std::int32_t n = l.n_wpair;
  for (std::int32_t a = 1; a <= n; ++a) {
    const std::int32_t i = l.wpair_sphere(a), wall = l.wpair_wall(a);
    const double x = s.sphere_x(i), y = s.sphere_y(i), z = s.sphere_z(i);
    const double R = 0.5 * s.sphere_d(i);

    double cx, cy, cz;
    const bool on_wall = point(wall, x, y, z, R, cx, cy, cz);
    const double dx = cx - x, dy = cy - y, dz = cz - z;
    const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);

    contact_history h{l.wpair_fn(a), l.wpair_ft(a), l.wpair_us_x(a), l.wpair_us_y(a),
                      l.wpair_us_z(a)};
    double fx = 0.0, fy = 0.0, fz = 0.0;
    if (!(on_wall && R >= dist)) {
      clear_contact_history(h);
    } else {
      const contact_geometry g{dx / dist, dy / dist, dz / dist, R - dist};
      const contact_motion v{s.sphere_vx(i) - w.wall_vx(wall),
                             s.sphere_vy(i) - w.wall_vy(wall),
                             s.sphere_vz(i) - w.wall_vz(wall),
                             R, s.sphere_wx(i), s.sphere_wy(i), s.sphere_wz(i),
                             0.0, 0.0, 0.0, 0.0};

      // The wall takes the elastic constants of the sphere.
      const double E = s.sphere_E(i);
      contact_constants k{0.0, 0.0, 0.0, 0.0};
      if (Cmode == 1) {
        k.kn = E * pi * R;
        k.kt = rns * k.kn;
        const double mass = mass_factor * (R * R * R);
        k.cn = 2.0 * zeta[wall] * std::sqrt(k.kn * mass);
        k.cs = rzs * k.cn;
      } else if (Cmode == 2) {
        const double G = 0.5 * E / (1.0 + nu);
        s.sphere_G(i) = G;
        k.kn = 0.5 * E / (1.0 - nu * nu) * 1.3333334f * std::sqrt(R);
        k.kt = G / (2.0 - nu) * 5.3333335f * std::sqrt(R) * std::sqrt(g.delta);
        k.cn = hertz_cn * std::sqrt(g.delta) * k.kn;
        k.cs = rzs * k.cn;
      }

      const contact_result f =
          contact_law<contact_partner::wall>(Cmode, g, v, k, w.wall_mu(wall), dtdem, h);
      fx = f.fx;
      fy = f.fy;
      fz = f.fz;

      w.wall_fx(wall) = w.wall_fx(wall) + fx;
      w.wall_fy(wall) = w.wall_fy(wall) + fy;
      w.wall_fz(wall) = w.wall_fz(wall) + fz;
      subtract_from_clump(c, s.sphere_clump(i), cx, cy, cz, fx, fy, fz);

      const std::int32_t r = ++w.n_wall_contact;
      w.wcontact_x(r) = cx;
      w.wcontact_y(r) = cy;
      w.wcontact_z(r) = cz;
      w.wcontact_fx(r) = fx;
      w.wcontact_fy(r) = fy;
      w.wcontact_fz(r) = fz;
      w.wcontact_fn(r) = f.Fn;
      w.wcontact_ft(r) = h.ft;
      w.wcontact_sphere(r) = i;
    }
    l.wpair_fn(a) = h.fn;
    l.wpair_ft(a) = h.ft;
    l.wpair_us_x(a) = h.us_x;
    l.wpair_us_y(a) = h.us_y;
    l.wpair_us_z(a) = h.us_z;

    // The recorded walls list every pair, touching or not.
    if (wall == wall_a) {
      const std::int32_t r = ++w.n_walla_contact;
      w.walla_fx(r) = fx;
      w.walla_fy(r) = fy;
      w.walla_fz(r) = fz;
      w.walla_x(r) = cx;
      w.walla_y(r) = cy;
      w.walla_z(r) = cz;
    } else if (wall == wall_b) {
      const std::int32_t r = ++w.n_wallb_contact;
      w.wallb_fx(r) = fx;
      w.wallb_fy(r) = fy;
      w.wallb_fz(r) = fz;
      w.wallb_x(r) = cx;
      w.wallb_y(r) = cy;
      w.wallb_z(r) = cz;
    }
  }
}

}  // namespace

// The contacts of walls 3 and 5 are recorded pair by pair.
void sphere_wall_forces(model& m) {
  platform::call_scope scope(m.io, "sphere_wall_forces");
  const wall_set& w = m.walls;
  sphere_wall_contacts(m, 3, 5,
                       [&w](std::int32_t wall, double x, double y, double z, double, double& cx, double& cy,
                            double& cz) { return track_wall_point(w, wall, x, y, z, cx, cy, cz); });
}

// The contacts of the upper box's sides 7 and 9 are recorded pair by pair.
void sphere_wall_forces_splitbox(model& m) {
  platform::call_scope scope(m.io, "sphere_wall_forces_splitbox");
  const wall_set& w = m.walls;
  sphere_wall_contacts(m, 7, 9,
                       [&w](std::int32_t wall, double x, double y, double z, double R, double& cx, double& cy,
                            double& cz) { return split_wall_point(w, wall, x, y, z, R, cx, cy, cz); });
}
