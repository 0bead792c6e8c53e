// The shared model data of a run: the particle deck and its derived constants,
// the spheres, clumps, pair lists, walls, beam contact cylinders, cell grid,
// nodal load records, the frame, the load table and the io context.
//
// All arrays are one-based. Every routine of the system takes the model by
// reference; each test builds its own small model.
#pragma once

#include <cstdint>
#include <string>

#include "frame/frame_model.hpp"
#include "platform/arrays.hpp"
#include "platform/io.hpp"
#include "particle/work.hpp"

using platform::arr2;
using platform::arr3;
using platform::arr4;
using platform::vec1;

struct run_parameters {
  bool restart_flag = false;
  std::string packing_pattern;  // 20 characters
  double Tstrain = 0.0;
  std::int32_t n_print_records = 0;
  std::int32_t iprint = 0;
  std::int32_t isearch = 0;
  std::int32_t icont = 0;
  std::int32_t itime = 0;
  std::int32_t irange = 0;
  std::string restart_file_name;      // deck 14
  std::string listing_file_name;      // deck 15
  std::string animation_file_name;    // deck 18
  std::string force_chain_file_name;  // deck 19
  std::int32_t mass_flag_1 = 0;
  std::int32_t mass_flag_2 = 0;
  double record26_a = 0.0, record26_b = 0.0;            // deck 26 as read
  std::int32_t sphere_offset_a = 0, sphere_offset_b = 0;  // truncated by the clump builder
  double particle_mass_g = 0.0;
  double clump_mass2_g = 0.0;
  double clump_mass3_g = 0.0;
  double rho = 0.0, rho2 = 0.0;
  double young_modulus = 0.0, young_modulus_2 = 0.0, poisson_ratio = 0.0;
  double rns = 0.0;
  double eps = 0.0, impact_velocity = 0.0;
  double rzs = 0.0;
  double amu_settle = 0.0, amu_load_start = 0.0, amu_load_end = 0.0;
  double amu = 0.0;
  std::int32_t mxnb = 0, maxnb_w = 0, maxnb_Wp = 0;
  double search_factor = 0.0;
  double temp = 0.0;
  double gravity_x = 0.0, gravity_y = 0.0, gravity_z = 0.0;
  double length_divisor = 0.0;
  std::int32_t Cmode = 0;
  double stage_time = 0.0;  // deck 4, second value

  // Derived.
  double pi = 0.0;
  double d = 0.0, d2 = 0.0, d3 = 0.0, r3 = 0.0;
  double m = 0.0;  // mass scale; working storage of the contact routines later
  double cc = 0.0;
  double stifn = 0.0, stifs = 0.0, zn = 0.0, zs = 0.0;
  double hertz_damping = 0.0;
  double Tbc = 0.0;
  double dtdem = 0.0;
  double bb = 0.0, dudy = 0.0, OverlapC = 0.0;  // never set
  std::int32_t np_fix = 0, iupdate = 0;         // never set

  // Display values of the snapshots.
  double mm_per_m = 0.0;
  double box_xmin = 0.0, box_xmax = 0.0;
  double box_xc = 0.0, box_yc = 0.0, box_zc = 0.0;

  // Results of the last sphere snapshot.
  double mean_overlap = 0.0;
  double coord_number = 0.0;
};

struct step_control {
  std::int32_t ncyc = 0;
  std::int32_t growth_half_steps = 0;
  std::int32_t stable_third_steps = 0;
  std::int32_t cycle_steps = 0;
  std::int32_t nstep = 0;
  std::int32_t istep = 0;
  std::int32_t ITIMEfem = 0;
  std::int32_t wall_switch_step = 0;
};

struct sphere_state {
  std::int32_t np = 0;
  std::int32_t sphere_capacity = 0;
  vec1<double> sphere_x, sphere_y, sphere_z;
  vec1<double> sphere_vx, sphere_vy, sphere_vz;
  vec1<double> sphere_wx, sphere_wy, sphere_wz;
  vec1<double> sphere_d;
  vec1<double> sphere_aux_a, sphere_aux_b, sphere_aux_c;
  vec1<double> sphere_tag;
  vec1<double> sphere_E, sphere_G;
  vec1<double> sphere_local_x, sphere_local_y, sphere_local_z;
  vec1<std::int32_t> sphere_clump;  // np entries, created with the clump storage
};

struct sphere_pair_list {
  std::int32_t n_pair = 0;
  vec1<std::int32_t> pair_i, pair_j;
  vec1<std::int32_t> nnb;  // sphere_capacity entries
  vec1<double> pair_fn, pair_ft;
  vec1<double> pair_us_x, pair_us_y, pair_us_z;
  vec1<double> pair_ft_x, pair_ft_y, pair_ft_z;  // as read from a restart file
};

struct wall_pair_list {
  std::int32_t n_wpair = 0;
  vec1<std::int32_t> wpair_sphere, wpair_wall;
  vec1<std::int32_t> nwnb;  // np entries
  vec1<double> wpair_fn, wpair_ft;
  vec1<double> wpair_ft_x, wpair_ft_y, wpair_ft_z;  // as read from a restart file
  vec1<double> wpair_us_x, wpair_us_y, wpair_us_z;
};

struct wall_set {
  std::int32_t Nwall = 0, NP3 = 0;
  double box_lx = 0.0, box_ly = 0.0, box_lz = 0.0;
  double box_dx = 0.0, box_dy = 0.0;
  double box_x0 = 0.0, box_y0 = 0.0, box_z0 = 0.0;
  double platen_mass = 0.0, load_max = 0.0, load_min = 0.0;
  double load_frequency = 0.0, load_period = 0.0;
  std::int32_t load_type = 0;
  double shear_velocity = 0.0;

  vec1<double> wall_mu, wall_eps;             // Nwall
  vec1<double> wall_vx, wall_vy, wall_vz;     // Nwall
  vec1<double> wall_fx, wall_fy, wall_fz;     // Nwall
  vec1<double> xpoint, ypoint, zpoint;        // NP3

  std::int32_t tension_flag = 0;
  double saved_platen_z = 0.0;

  // Active wall-contact records of the current step (maxnb_Wp * np).
  std::int32_t n_wall_contact = 0;
  vec1<double> wcontact_x, wcontact_y, wcontact_z;
  vec1<double> wcontact_fx, wcontact_fy, wcontact_fz;
  vec1<double> wcontact_fn, wcontact_ft;
  vec1<std::int32_t> wcontact_sphere;

  // Contacts of the two recorded walls in the current step (sphere_capacity).
  std::int32_t n_walla_contact = 0, n_wallb_contact = 0;
  vec1<double> walla_fx, walla_fy, walla_fz, walla_x, walla_y, walla_z;
  vec1<double> wallb_fx, wallb_fy, wallb_fz, wallb_x, wallb_y, wallb_z;
};

struct clump_state {
  std::int32_t NCL = 0;
  std::int32_t clump_size_limit = 0;
  std::int32_t max_clump_size = 0;
  arr2<std::int32_t> clump_member;   // (NCL, max_clump_size)
  vec1<std::int32_t> clump_nmember;  // 60000
  vec1<double> clump_mass;
  vec1<double> clump_inertia_1, clump_inertia_2, clump_inertia_3;
  vec1<double> clump_x, clump_y, clump_z;
  vec1<double> clump_vx, clump_vy, clump_vz;
  vec1<double> clump_wx, clump_wy, clump_wz;
  vec1<double> clump_wb_1, clump_wb_2, clump_wb_3;
  vec1<double> clump_mb_1, clump_mb_2, clump_mb_3;
  vec1<double> clump_q0, clump_q1, clump_q2, clump_q3;
  arr3<double> clump_rot;  // (NCL, 3, 3): world to body components
  vec1<double> clump_fx, clump_fy, clump_fz;
  vec1<double> clump_mx, clump_my, clump_mz;
  vec1<double> template_x, template_y, template_z, template_d;  // 60000
};

struct beam_pair_list {
  std::int32_t n_bpair = 0;
  vec1<std::int32_t> bpair_elem, bpair_sphere;
  vec1<std::int32_t> nbnb;  // n_beam_elem
  vec1<double> bpair_fn, bpair_ft;
  vec1<double> bpair_vn, bpair_vt;
  vec1<double> bpair_us_x, bpair_us_y, bpair_us_z;  // tangential spring force (N)
  vec1<double> bpair_roll_x, bpair_roll_y, bpair_roll_z;
};

struct beam_contact {
  std::int32_t n_beam_elem = 0;
  std::int32_t n_beam_draw = 0;
  double beam_radius = 0.0;
  vec1<double> elem_vx, elem_vy, elem_vz;  // n_beam_elem
  vec1<double> elem_mu, elem_eps;          // n_beam_elem
  double beam_mat_a = 0.0, beam_mat_b = 0.0, beam_mat_c = 0.0;
  double roll_coeff = 0.0, roll_threshold = 0.0;
  bool roll_flag = false;

  // Inputs and results of beam_local_coordinates.
  double beam_p1_x = 0.0, beam_p1_y = 0.0, beam_p1_z = 0.0;
  double beam_p2_x = 0.0, beam_p2_y = 0.0, beam_p2_z = 0.0;
  double probe_x = 0.0, probe_y = 0.0, probe_z = 0.0;
  arr2<double> beam_rot_a, beam_rot_b, beam_rot_c, beam_rot_d;  // 3 x 3
  vec1<double> beam_vec_a, probe_local, beam_p1_local, beam_p2_local;  // 3
  vec1<double> beam_vec_e, beam_contact_point, beam_vec_f, beam_vec_g;  // 3

  // trackbox: sphere and particle number of each listed sphere-beam pair, and
  // its contact point stored as an extra particle at index np + a.
  vec1<std::int32_t> bcontact_sphere, bcontact_id;
  vec1<double> bcontact_x, bcontact_y, bcontact_z;
};

struct cell_grid {
  double grid_x0 = 0.0, grid_y0 = 0.0, grid_z0 = 0.0;
  double grid_x1 = 0.0, grid_y1 = 0.0, grid_z1 = 0.0;
  double cell_size = 0.0;
  std::int32_t grid_nx = 0, grid_ny = 0, grid_nz = 0;
  arr4<std::int32_t> cell_members;  // (nx, ny, nz, 30); slots 1 to 10 used
  arr3<std::int32_t> cell_count;    // (nx, ny, nz)
  vec1<std::int32_t> sphere_cell_ix, sphere_cell_iy, sphere_cell_iz;  // sphere_capacity
};

struct nodal_loads {
  std::int32_t n_load_rec = 0;
  vec1<std::int32_t> load_elem;
  arr3<double> load_nodal;  // (3, 2, records): component, end node, record
};

// The box a run holds: the track box of trackbox, or the 11-wall split box
// of splitbox and loadbox. Shared routines that call a routine the split box
// replaces take the variant of the box that runs.
enum class box_kind : std::uint8_t { track, split };

struct model {
  box_kind box = box_kind::track;
  run_parameters params;
  step_control steps;
  sphere_state spheres;
  sphere_pair_list pairs;
  wall_pair_list wpairs;
  wall_set walls;
  clump_state clumps;
  beam_pair_list bpairs;
  beam_contact beams;
  cell_grid grid;
  nodal_loads loads;
  frame_model frame;
  vec1<double> load_table;  // 6001 values of SleeperForce.txt (N)
  double massmean = 0.0;
  particle_work work;
  platform::io_context io;
};
