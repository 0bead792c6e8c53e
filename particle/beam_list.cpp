// Candidate list of sphere-beam pairs: for every beam element, the spheres
// that reach into its contact cylinder at the rebuild. Candidates come from
// the cells of the cell grid around the element, widened by the search margin.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "particle/pair_rebuild.hpp"
#include "particle/particle.hpp"

void sphere_beam_list(model& m) {
  platform::call_scope scope(m.io, "sphere_beam_list");
  beam_pair_list& l = m.bpairs;
  beam_contact& b = m.beams;
  cell_grid& g = m.grid;
  const sphere_state& s = m.spheres;
  const frame_model& f = m.frame;
  const pair_list_ref<10> list{&l.bpair_elem, &l.bpair_sphere, &l.nbnb, &l.n_bpair,
                               {&l.bpair_fn, &l.bpair_ft, &l.bpair_vn, &l.bpair_vt, &l.bpair_us_x,
                                &l.bpair_us_y, &l.bpair_us_z, &l.bpair_roll_x, &l.bpair_roll_y,
                                &l.bpair_roll_z},
                               b.n_beam_elem, m.params.maxnb_w};
  // A frame without elements has no candidates, whatever maxnb_w allows.
  if (b.n_beam_elem < 1) {
    l.n_bpair = 0;
    return;
  }
  const std::int64_t margin = saturating_trunc32(m.params.d2 / g.cell_size);

  // Cells spanned by both end nodes on one axis, widened by the margin and
  // clipped to the grid.
  auto range = [&](double c1, double c2, double lower, std::int32_t n, std::int64_t& lo, std::int64_t& hi) {
    const std::int64_t i1 = grid_cell_index(c1, lower, g.cell_size);
    const std::int64_t i2 = grid_cell_index(c2, lower, g.cell_size);
    lo = std::max<std::int64_t>(1, std::min(i1, i2) - margin);
    hi = std::min<std::int64_t>(n, std::max(i1, i2) + margin);
  };

  rebuild_pair_list(
      list, m.work.scratch_partner, m.work.scratch_history,
      [&](std::int32_t e, auto& enter) {
        const std::int32_t n1 = f.elem_conn(e, 1), n2 = f.elem_conn(e, 2);
        b.beam_p1_x = f.node_x(n1), b.beam_p1_y = f.node_y(n1), b.beam_p1_z = f.node_z(n1);
        b.beam_p2_x = f.node_x(n2), b.beam_p2_y = f.node_y(n2), b.beam_p2_z = f.node_z(n2);
        std::int64_t xlo, xhi, ylo, yhi, zlo, zhi;
        range(b.beam_p1_x, b.beam_p2_x, g.grid_x0, g.grid_nx, xlo, xhi);
        range(b.beam_p1_y, b.beam_p2_y, g.grid_y0, g.grid_ny, ylo, yhi);
        range(b.beam_p1_z, b.beam_p2_z, g.grid_z0, g.grid_nz, zlo, zhi);
        // A listed centre lies within 0.5 D + beam_radius of the element, so
        // inside the box of the end nodes widened by that much on each axis;
        // spheres outside it are passed over without element axes. The slack
        // exceeds the rounding of the axes (a billionth of the coordinates)
        // and the tilt of the axes of an element taken as vertical (below
        // twice its horizontal length, under 1e-9). An undefined diameter
        // passes over no sphere.
        const double x_lo = std::min(b.beam_p1_x, b.beam_p2_x), x_hi = std::max(b.beam_p1_x, b.beam_p2_x);
        const double y_lo = std::min(b.beam_p1_y, b.beam_p2_y), y_hi = std::max(b.beam_p1_y, b.beam_p2_y);
        const double z_lo = std::min(b.beam_p1_z, b.beam_p2_z), z_hi = std::max(b.beam_p1_z, b.beam_p2_z);
        const double scale = std::max({std::abs(x_lo), std::abs(x_hi), std::abs(y_lo), std::abs(y_hi),
                                       std::abs(z_lo), std::abs(z_hi), std::abs(b.beam_radius)});
        const double slack = 1e-8 + 1e-9 * scale;
        for (std::int64_t iz = zlo; iz <= zhi; ++iz)
          for (std::int64_t iy = ylo; iy <= yhi; ++iy)
            for (std::int64_t ix = xlo; ix <= xhi; ++ix) {
              const std::int32_t count = g.cell_count(ix, iy, iz);
              for (std::int32_t slot = 1; slot <= count; ++slot) {
                const std::int32_t sp = g.cell_members(ix, iy, iz, slot);
                if (sp < 1) continue;
                const double px = s.sphere_x(sp), py = s.sphere_y(sp), pz = s.sphere_z(sp);
                const double pad = 0.5 * s.sphere_d(sp) + b.beam_radius + slack;
                if (px < x_lo - pad || px > x_hi + pad || py < y_lo - pad || py > y_hi + pad || pz < z_lo - pad ||
                    pz > z_hi + pad)
                  continue;
                b.probe_x = px, b.probe_y = py, b.probe_z = pz;
                beam_local_coordinates(m);
                const double xs = b.probe_local(1), ys = b.probe_local(2), zs = b.probe_local(3);
                const double x1 = b.beam_p1_local(1), y1 = b.beam_p1_local(2), z1 = b.beam_p1_local(3);
                const double x2 = b.beam_p2_local(1);
                const double rho = std::sqrt((ys - y1) * (ys - y1) + (zs - z1) * (zs - z1));
                // The sphere reaches into the cylinder (touching is not enough)
                // and the foot of its centre lies between the end nodes.
                if (0.5 * s.sphere_d(sp) + (b.beam_radius - rho) > 0 && std::min(x1, x2) <= xs &&
                    xs <= std::max(x1, x2))
                  enter(sp);
              }
            }
      },
      [&](std::int32_t) { platform::stop_run(m.io, "... maxnb_w IS TOO SMALL ..."); });
}
