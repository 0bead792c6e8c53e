// Routines of the particle engine. Each works on the shared model data.
#pragma once

#include <cstdint>

#include "particle/model.hpp"
#include "platform/input_checks.hpp"

// Storage: create and preset the model arrays from the counts of the moment.
void alloc_wall_arrays(model& m);
void alloc_wall_points(model& m);
void alloc_beam_pair_arrays(model& m);
void alloc_beam_element_arrays(model& m);
void alloc_sphere_arrays(model& m);
void alloc_wall_pair_arrays(model& m);
void alloc_clump_arrays(model& m);
void alloc_cell_grid(model& m);
void alloc_sphere_cell_and_load_arrays(model& m);
// The contact records of the two recorded walls, sphere_capacity entries each.
void alloc_recorded_wall_arrays(model& m);

// Particle deck (Vorlandeck.inp on unit 55) and the derived constants.
// Largest magnitude of a platen load (N), the platen's weight included: the
// load echo prints loads in F15.5 fields, which hold up to 99999999.99999 N
// (ten thousand tonnes on one sleeper). The deck's load levels and the load
// table are held to it.
constexpr double largest_load = 99999999.99999;
void require_platen_load(const platform::input_site& at, const char* field, double v);
// Largest magnitude (m/s) of the shear velocity of the load cycles.
constexpr double largest_shear_velocity = 1000.0;
void read_particle_deck(model& m);
void newton(model& m);
void echo_parameters(model& m);

// Particle result files and their opening records.
void open_particle_outputs(model& m);

// The bed: fresh start from clump.dat, or a restart file.
// Spheres a fresh start has room for.
constexpr std::int32_t fresh_start_spheres = 52000;
// Largest length (m) of the box and largest magnitude of a wall-point
// coordinate. A lab track box is a few metres; a kilometre leaves ample room
// and keeps the wall geometry (squares and products of lengths) far inside
// double precision.
constexpr double largest_box_length = 1000.0;
void fresh_start_setup(model& m);
void build_clumps(model& m);
void read_restart_state(model& m);
// Shared by the fresh start and the restart: mass, mass centre and moments of
// clump icl by integration over cubic cells of its member spheres; the
// identity orientation (quaternion, rotation matrix, body angular velocity);
// the cell-grid box widened to hold every member sphere of every clump.
void clump_mass_properties(model& m, std::int32_t icl);
void clump_identity_orientation(model& m, std::int32_t icl);
// World-to-body rotation matrix of clump icl from its unit quaternion.
void clump_rotation_from_quaternion(model& m, std::int32_t icl);
void widen_cell_grid_box(model& m);
// The region a bed may occupy: the preset box of the cell grid together with
// the wall points, and its largest edge L. A sphere of clump.dat or of a
// restart file that is larger than L, or whose centre lies more than L
// outside the region, is refused, naming the file and record of `at`.
struct bed_region {
  double lo[3], hi[3], L;
};
bed_region region_of_bed(const model& m);
void require_sphere_in_region(const platform::input_site& at, const bed_region& r, double x, double y, double z,
                              double D);

// Neighbour lists, rebuilt with their contact history.
void bin_spheres_in_cells(model& m);
void sphere_sphere_list(model& m);
void sphere_sphere_list_all_pairs(model& m);  // the plain scan over every pair (reference)
void sphere_wall_list(model& m);
void sphere_beam_list(model& m);

// Contact forces.
void sphere_sphere_forces(model& m);
void sphere_wall_forces(model& m);
void beam_local_coordinates(model& m);
void sphere_beam_forces(model& m);

// Clump motion.
struct mat33 {  // 3 x 3, one-based (row, column)
  double v[3][3];
  double& operator()(int i, int j) { return v[i - 1][j - 1]; }
  double operator()(int i, int j) const { return v[i - 1][j - 1]; }
};
struct vec3 {  // one-based
  double v[3];
  double& operator()(int i) { return v[i - 1]; }
  double operator()(int i) const { return v[i - 1]; }
};
void integrate_clumps(model& m);
// Solves a x = b in place by Gauss-Jordan elimination with complete pivoting;
// ok = 1 on success, 0 when singular (after the console record "FAIL").
void solve3_full_pivot(platform::io_context& io, mat33& a, vec3& b, std::int32_t& ok);

// Load control of the top of the box.
void loading_control(model& m);

// One particle time step.
void dem_step(model& m, std::int32_t NShear, std::int32_t NGrowth, std::int32_t NLoad);

// Snapshots.
void write_snapshot_header(model& m, std::int32_t slot);
void write_sphere_snapshot(model& m, std::int32_t slot);
void write_wall_snapshot(model& m, std::int32_t slot);

// The split box of splitbox and loadbox: eleven walls on eight wall points,
// split at 0.26 m into a lower and an upper box whose sides shift in the load
// cycles. Each routine takes the place of its track-box counterpart.
//
// The box a routine serves is the model's m.box, set by each program before
// anything reads it. An entry point of one box called on a model of the
// other is a fault of the program: std::logic_error naming the routine.
void require_box(const model& m, box_kind box, const char* routine);
void read_particle_deck_splitbox(model& m);
// The split level (wall points 7 and 8) lies strictly between the floor Z1
// and the top Z2; otherwise the run ends naming the file and record of `at`.
void require_split_level(const platform::input_site& at, const wall_set& w);
void alloc_sphere_arrays_splitbox(model& m);
void fresh_start_setup_splitbox(model& m);
void alloc_cell_grid_splitbox(model& m);
void sphere_wall_list_splitbox(model& m);
void sphere_wall_forces_splitbox(model& m);
void sphere_beam_forces_splitbox(model& m);
void loading_control_splitbox(model& m);
void dem_step_splitbox(model& m, std::int32_t NShear, std::int32_t NGrowth, std::int32_t NLoad);
void write_snapshot_header_splitbox(model& m, std::int32_t slot);
void write_sphere_snapshot_splitbox(model& m, std::int32_t slot);
