// The frame of beams (rails and sleepers): deck data, global vectors, band
// matrices, element work arrays and node positions.
//
// Node n owns degrees of freedom 6(n-1)+1 .. 6n: translations x, y, z, then
// rotations about x, y, z. Band matrices hold the upper band by rows, column 1
// the diagonal: entry (i, j), j >= i, at row i, column j - i + 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/arrays.hpp"

struct frame_model {
  using vec = platform::vec1<double>;
  using mat = platform::arr2<double>;

  std::string title;  // second line of the deck, 81 characters

  // First count record.
  std::int32_t node_count = 0;
  std::int32_t element_count = 0;
  std::int32_t material_count = 0;
  std::int32_t dimension_count = 0;
  std::int32_t nodes_per_element = 0;
  std::int32_t dofs_per_node = 0;
  std::int32_t extra_node_count = 0;
  // Second count record.
  std::int32_t displacement_count = 0;
  std::int32_t load_count = 0;
  std::int32_t constraint_count = 0;

  std::int32_t dof_count = 0;   // node_count * dofs_per_node
  std::int32_t band_width = 0;  // half band width, diagonal included
  double penalty_number = 0.0;
  double frame_dt = 0.0;  // 20 dtdem
  double newmark_b = 0.0;   // 0.25 frame_dt
  double newmark_b2 = 0.0;  // frame_dt * b

  // Deck data.
  mat node_xyz;                             // (node_count + extra_node_count, 3)
  platform::arr2<std::int32_t> elem_conn;   // (element_count, 3): end 1, end 2, reference point
  vec elem_material;                        // material number as read (truncated where used)
  mat material_props;                       // (10, 5): E, G in columns 1, 2
  mat elem_section;                         // (element_count, 4): A, Iy, Iz, J
  mat elem_udl;                             // (element_count, 2): wy, wz in local axes
  platform::vec1<std::int32_t> bc_dof;      // displacement_count
  vec bc_value;
  platform::arr2<std::int32_t> mpc_dof;     // (constraint_count, 2)
  mat mpc_coef;                             // (constraint_count, 3)

  // Global vectors of dof_count entries.
  vec load_vector, load_copy, accel_rhs, inertia_load, damping_load, effective_load;
  vec frame_displacement, frame_velocity, frame_acceleration;
  vec new_displacement, new_velocity, new_acceleration;
  vec node_end_force;

  // Band matrices (dof_count, band_width).
  mat k_band, m_band, c_band, keff_work, keff_saved, m_work;

  // Element work arrays.
  mat elem_k_local, elem_k_global, elem_m_local, elem_m_global, elem_transform;  // 12 x 12
  vec elem_vec_a, elem_vec_b, elem_end_force;                                    // 12

  // Node positions shared with the particle engine.
  vec node_x, node_y, node_z;     // current: reference plus translations
  vec node_x0, node_y0, node_z0;  // reference: the deck coordinates
};
