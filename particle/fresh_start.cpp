// The fresh start: 747 clumps in the storage of 52000 spheres, the bed built
// from the clump templates, then the cell grid over the bed.
#include <cstdint>

#include "particle/particle.hpp"

void fresh_start_setup(model& m) {
  platform::call_scope scope(m.io, "fresh_start_setup");
  m.grid.cell_size = m.grid.cell_size / m.params.length_divisor;
  m.clumps.NCL = 747;
  m.clumps.max_clump_size = m.clumps.clump_size_limit;
  m.spheres.np = fresh_start_spheres;
  m.spheres.sphere_capacity = fresh_start_spheres;
  alloc_sphere_arrays(m);
  alloc_wall_pair_arrays(m);
  alloc_clump_arrays(m);
  build_clumps(m);
  alloc_cell_grid(m);
}
