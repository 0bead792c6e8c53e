// Scratch storage of the particle engine, sized during the set-up so that the
// particle step allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct particle_work {
  // Neighbour-list rebuilds: the copy of one owner's old block and the
  // candidate search structure of the sphere-sphere list.
  std::vector<std::int32_t> scratch_partner;
  std::vector<double> scratch_history;
  std::vector<std::int32_t> search_cell_start, search_cell_spheres;
  // Accepted sphere pairs (lower, higher sphere number) in search order, then
  // regrouped by lower sphere: where each sphere's partners begin, and the
  // partners.
  std::vector<std::int32_t> found_lower, found_higher;
  std::vector<std::int32_t> owner_first, owner_partners;
  // Search cell of each sphere (-1: not binned), and the centre and diameter
  // (x, y, z, D) and clump of the binned spheres in cell order, so that the
  // neighbours of a sphere are read from adjacent memory.
  std::vector<std::int32_t> search_sphere_cell;
  std::vector<double> search_pos;
  std::vector<std::int32_t> search_clump;
  // Past the last of the following entries of the same clump.
  std::vector<std::int32_t> search_run_end;
  // Cells (ix, iy, iz) that the last cell binning filled, and the storage and
  // extents of the grid it filled, so that the next binning of the same grid
  // clears only these cells.
  std::vector<std::int32_t> binned_cells;
  std::array<std::uintptr_t, 7> binned_grid{};

  // Snapshots: contact count of each clump.
  std::vector<std::int32_t> clump_contact_count;
};
