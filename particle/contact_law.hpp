// The contact law shared by every contact of a sphere: with another sphere,
// with a wall and with a beam element.
//
// Body a is always a sphere; body b is the partner. The caller owns the
// geometry of its kind of contact (normal, overlap, contact test) and the
// stiffness and damping table of its kind; this kernel does the rest: the
// relative velocity at the contact, the elastic normal force, the tangential
// spring with its Coulomb limit, the damped normal force and the total force.
//
// The beam contact differs in three points, all chosen by the partner kind:
// its tangential history is the spring force itself (increased by kt*vt*dt),
// not a displacement; the Hertz normal force is formed in another order; and
// it reports the tangential speed. The reach test of the beam is the caller's
// contact test.
//
// Every formula keeps its order of operations and its single-precision
// literals: results are compared to the last printed digit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

enum class contact_partner { sphere, wall, beam };

// Unit normal from the centre of sphere a towards b, and the overlap (>= 0).
struct contact_geometry {
  double nx, ny, nz;
  double delta;
};

// Relative velocity v_a - v_b, and radius and angular velocity of each
// sphere (those of b are read for sphere partners only).
struct contact_motion {
  double vx, vy, vz;
  double ra, wax, way, waz;
  double rb, wbx, wby, wbz;
};

// Normal and tangential stiffness, normal and tangential damping coefficient.
struct contact_constants {
  double kn, kt, cn, cs;
};

// History of a pair: elastic normal force, tangential force magnitude and
// the tangential spring (displacement, or force for beams) in world axes.
struct contact_history {
  double fn, ft, us_x, us_y, us_z;
};

struct contact_result {
  double fx, fy, fz;  // total force on b; -F acts on sphere a
  double Fn;          // normal force including damping (may pull)
  double vn;          // normal relative speed, positive when approaching
  double vt;          // length of the tangential relative velocity (beams only)
};

// The damping ratio of a restitution coefficient e in the linear model. For
// e = 0 the logarithm has no value; its limit, critical damping, is taken.
double restitution_damping_ratio(double e, double pi);

// Steps 2 and 4 to 8 of the contact law for a pair found in contact (or in
// reach). Cmode 2 is the Hertz-Mindlin normal force, every other model the
// linear one; mu is the friction coefficient. Updates the history in place.
template <contact_partner kind>
inline contact_result contact_law(std::int32_t Cmode, const contact_geometry& g,
                                  const contact_motion& v, const contact_constants& k, double mu,
                                  double dtdem, contact_history& h) {
  // Relative velocity at the contact: normal part and tangential slip,
  // including the surface speed of each rotating sphere.
  const double vn = v.vx * g.nx + v.vy * g.ny + v.vz * g.nz;
  double vtx = (v.vx - vn * g.nx) + v.ra * (v.way * g.nz - v.waz * g.ny);
  double vty = (v.vy - vn * g.ny) + v.ra * (v.waz * g.nx - v.wax * g.nz);
  double vtz = (v.vz - vn * g.nz) + v.ra * (v.wax * g.ny - v.way * g.nx);
  if constexpr (kind == contact_partner::sphere) {
    vtx = vtx + v.rb * (v.wby * g.nz - v.wbz * g.ny);
    vty = vty + v.rb * (v.wbz * g.nx - v.wbx * g.nz);
    vtz = vtz + v.rb * (v.wbx * g.ny - v.wby * g.nx);
  }

  // Elastic normal force, never pulling.
  double fn;
  if (Cmode == 2) {
    if constexpr (kind == contact_partner::beam)
      fn = (k.kn * g.delta) * std::sqrt(g.delta);
    else
      fn = (g.delta * std::sqrt(g.delta)) * k.kn;
  } else {
    fn = k.kn * g.delta;
  }
  fn = std::max(0.0, fn);
  h.fn = fn;

  // Tangential spring: trial force from the accumulated slip.
  double tx, ty, tz;
  if constexpr (kind == contact_partner::beam) {
    tx = h.us_x + (k.kt * vtx) * dtdem;
    ty = h.us_y + (k.kt * vty) * dtdem;
    tz = h.us_z + (k.kt * vtz) * dtdem;
  } else {
    h.us_x = h.us_x + vtx * dtdem;
    h.us_y = h.us_y + vty * dtdem;
    h.us_z = h.us_z + vtz * dtdem;
    tx = k.kt * h.us_x;
    ty = k.kt * h.us_y;
    tz = k.kt * h.us_z;
  }
  const double L = std::sqrt(tx * tx + ty * ty + tz * tz);

  // Coulomb limit on the elastic normal force: a sliding contact is cut back
  // to the limit and carries no tangential damping.
  const double fmax = mu * fn;
  double ax, ay, az;
  if (L > fmax) {
    const double scale = fmax / L;
    tx = tx * scale;
    ty = ty * scale;
    tz = tz * scale;
    if constexpr (kind == contact_partner::beam) {
      h.ft = fmax;
    } else {
      h.us_x = tx / k.kt;
      h.us_y = ty / k.kt;
      h.us_z = tz / k.kt;
      h.ft = std::fabs(fmax);
    }
    ax = tx;
    ay = ty;
    az = tz;
  } else {
    h.ft = L;
    ax = tx + k.cs * vtx;
    ay = ty + k.cs * vty;
    az = tz + k.cs * vtz;
  }
  if constexpr (kind == contact_partner::beam) {
    h.us_x = tx;
    h.us_y = ty;
    h.us_z = tz;
  }

  // Damped normal force, not clipped: a fast separation pulls.
  const double Fn = fn + k.cn * vn;

  contact_result r;
  r.fx = Fn * g.nx + ax;
  r.fy = Fn * g.ny + ay;
  r.fz = Fn * g.nz + az;
  r.Fn = Fn;
  r.vn = vn;
  r.vt = 0.0;
  if constexpr (kind == contact_partner::beam) r.vt = std::sqrt(vtx * vtx + vty * vty + vtz * vtz);
  return r;
}

// A pair out of contact forgets its history.
inline void clear_contact_history(contact_history& h) {
  h.fn = 0.0;
  h.ft = 0.0;
  h.us_x = 0.0;
  h.us_y = 0.0;
  h.us_z = 0.0;
}
