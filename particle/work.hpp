// Scratch storage of the particle engine, sized during the set-up so that the
// particle step allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The spheres of a clump are numbered in a row: a run of consecutive spheres
// of one clump with defined centres forms a group. Spheres of two groups of
// one clump are never listed; a pair of spheres of two other groups can only
// be listed when the groups lie within the largest reach of their diameters.
// Per group: its spheres first..end - 1, its clump, the largest diameter and
// the box of the centres.
struct sphere_group {
  std::int32_t first, end, clump;
  double dmax;
  double lo[3], hi[3];
};

struct particle_work {
  // Neighbour-list rebuilds: the copy of one owner's old block and the
  // candidate search structure of the sphere-sphere list.
  std::vector<std::int32_t> scratch_partner;
  std::vector<double> scratch_history;
  std::vector<std::int32_t> search_cell_start;
  // Accepted sphere pairs (lower, higher sphere number) in search order, then
  // regrouped by lower sphere: where each sphere's partners begin, and the
  // partners.
  std::vector<std::int32_t> found_lower, found_higher;
  std::vector<std::int32_t> owner_first, owner_partners;
  // Group of each sphere (-1: not binned); the group of each entry in cell
  // order, and past the last of the following entries of its group.
  std::vector<std::int32_t> search_sphere_group;
  std::vector<std::int32_t> search_entry_group, search_run_end;
  // The groups of spheres (runs of one clump), the last group that found
  // each as near, the near groups of one group; of a pair of groups the
  // spheres of the near group and of the group that reach the other's box,
  // and the centres and diameters of the former side by side.
  std::vector<sphere_group> search_groups;
  std::int32_t search_group_count = 0;
  std::vector<std::int32_t> search_group_seen, search_near, search_hits, search_side;
  std::vector<double> search_side_pos;
  // Cells (ix, iy, iz) that the last cell binning filled, and the storage and
  // extents of the grid it filled, so that the next binning of the same grid
  // clears only these cells.
  std::vector<std::int32_t> binned_cells;
  std::array<std::uintptr_t, 7> binned_grid{};

  // Snapshots: contact count of each clump.
  std::vector<std::int32_t> clump_contact_count;
};
