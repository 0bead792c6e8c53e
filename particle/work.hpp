// Scratch storage of the particle engine, sized during the set-up so that the
// particle step allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

struct particle_work {
  // Neighbour-list rebuilds: the copy of one owner's old block and the
  // candidate search structure of the sphere-sphere list.
  std::vector<std::int32_t> scratch_partner;
  std::vector<double> scratch_history;
  std::vector<std::int32_t> search_cell_start, search_cell_spheres;
  std::vector<std::int32_t> candidates;
  // Search cell of each sphere (-1: not binned), and the centre and diameter
  // (x, y, z, D) and clump of the binned spheres in cell order, so that the
  // neighbours of a sphere are read from adjacent memory.
  std::vector<std::int32_t> search_sphere_cell;
  std::vector<double> search_pos;
  std::vector<std::int32_t> search_clump;

  // Snapshots: contact count of each clump.
  std::vector<std::int32_t> clump_contact_count;
};
