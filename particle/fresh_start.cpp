// The fresh start: 747 clumps in the storage of 52000 spheres, the bed built
// from the clump templates, then the cell grid over the bed. The split box
// keeps no sphere-beam contact points and lays its grid up to its own top.
#include <cstdint>

#include "particle/particle.hpp"

namespace {

void fresh_start(model& m) {
  m.grid.cell_size = m.grid.cell_size / m.params.length_divisor;
  m.clumps.NCL = 747;
  m.clumps.max_clump_size = m.clumps.clump_size_limit;
  m.spheres.np = fresh_start_spheres;
  m.spheres.sphere_capacity = fresh_start_spheres;
  if (m.box == box_kind::split)
    alloc_sphere_arrays_splitbox(m);
  else
    alloc_sphere_arrays(m);
  alloc_wall_pair_arrays(m);
  alloc_clump_arrays(m);
  build_clumps(m);
  if (m.box == box_kind::split)
    alloc_cell_grid_splitbox(m);
  else
    alloc_cell_grid(m);
}

}  // namespace

void fresh_start_setup(model& m) {
  platform::call_scope scope(m.io, "fresh_start_setup");
  require_box(m, box_kind::track, "fresh_start_setup");
  fresh_start(m);
}

void fresh_start_setup_splitbox(model& m) {
  platform::call_scope scope(m.io, "fresh_start_setup_splitbox");
  require_box(m, box_kind::split, "fresh_start_setup_splitbox");
  fresh_start(m);
}
