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

  // Snapshots: contact count of each clump.
  std::vector<std::int32_t> clump_contact_count;
};
