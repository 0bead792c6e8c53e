// Start-up and particle set-up stages shared by the three main programs.
#include "programs/stages/stages.hpp"

#include <cstdint>
#include <string>

#include "particle/particle.hpp"
#include "programs/stages/load_table.hpp"
#include "programs/stages/restart_branch.hpp"

namespace {

constexpr int coord_ol_unit = 18;

void print_banner(model& m) {
  platform::write_free(m.io, platform::console, {"********    PROGRAM TRAVLOK      ********"});
  platform::write_free(m.io, platform::console, {"*      3-D   FRAME ANALYSIS BY FEM      *"});
  platform::write_free(m.io, platform::console, {"*   discrete elements with a beam frame *"});
  platform::write_free(m.io, platform::console, {"*****************************************"});
}

// The frame deck name is fixed; the console is not read.
std::string frame_deck_name(model& m) {
  platform::write_free(m.io, platform::console, {"Data File Name "});
  return "TRAVLOK.INP";
}

void open_frame_result_files(model& m) {
  const char* const names[] = {"DIS_X.DAT",   "DIS_Z.DAT",   "FORCE_X.DAT",   "FORCE_Z.DAT",
                               "FORCE_3.DAT", "FORCE_5.DAT", "coordlocl.dat", "shearforce.dat"};
  int unit = 66;
  for (const char* name : names) platform::open_unit(m.io, unit++, name, platform::file_status::unknown);
}

void set_up_particle_deck_files_and_beam_storage(model& m) {
  if (m.box == box_kind::split)
    read_particle_deck_splitbox(m);
  else
    read_particle_deck(m);
  open_particle_outputs(m);
  alloc_beam_pair_arrays(m);
  alloc_beam_element_arrays(m);
}

// The bed: a fresh start of 747 clumps, or the state of a restart file.
void set_up_bed(model& m) {
  if (m.params.restart_flag)
    restart_branch(m);
  else if (m.box == box_kind::split)
    fresh_start_setup_splitbox(m);
  else
    fresh_start_setup(m);
}

// After the echo: the phase lengths are fixed, the start step is cleared, and
// the friction before the loading phase is the current one (0).
phase_lengths fix_phase_lengths(model& m) {
  phase_lengths ph;
  ph.NGrowth = platform::product32(2, m.steps.growth_half_steps);
  ph.NLoad = m.steps.cycle_steps;
  ph.NShear = platform::product32(3, m.steps.stable_third_steps);
  m.steps.istep = 0;
  m.params.amu_settle = m.params.amu;
  return ph;
}

void print_column_headers(model& m, const phase_lengths& ph) {
  platform::write_fixed(m.io, platform::console,
                        "(TR5,\"NGrowth:\",I8,TR10,\"NLoad:\",I8,TR10,\"NShear:\",I8,/)",
                        {ph.NGrowth, ph.NLoad, ph.NShear});
  platform::write_fixed(m.io, platform::console,
                        "(TR5,\"Nstep\",TR6,\"it\",TR10,\"Fx\",TR10,\"Fy\",TR10,\"Fz\",TR10,\"Gap\")", {});
  platform::write_fixed(m.io, coord_ol_unit, "(\"    it     x(mm)    MeanOL (mm)   MeanCN \")", {});
}

// Wall 6 starts at rest; the snapshots show the clump of every sphere in
// their last column.
void tag_spheres_with_clumps(model& m) {
  m.walls.wall_vx(6) = 0.0;
  for (std::int32_t i = 1; i <= m.spheres.np; ++i)
    m.spheres.sphere_tag(i) = static_cast<double>(m.spheres.sphere_clump(i));
}

void write_first_snapshots(model& m) {
  if (m.box == box_kind::split)
    write_sphere_snapshot_splitbox(m, 15);
  else
    write_sphere_snapshot(m, 15);
  write_wall_snapshot(m, 35);
}

}  // namespace

std::string start_up(model& m) {
  print_banner(m);
  const std::string deck_name = frame_deck_name(m);
  open_frame_result_files(m);
  return deck_name;
}

void preset_cell_grid_box(model& m) {
  cell_grid& g = m.grid;
  g.grid_x0 = -0.1f;
  g.grid_y0 = -0.1f;
  g.grid_z0 = -0.1f;
  if (m.box == box_kind::split) {
    // 1.2 m along the shear and 0.4 m across; the split-box fresh start puts
    // the top at twice the box height.
    g.grid_x1 = 1.2f;
    g.grid_y1 = 0.4f;
  } else {
    g.grid_x1 = 0.5;
    g.grid_y1 = 2.5;
  }
  g.grid_z1 = 1.1f;
}

phase_lengths set_up_particles(model& m) {
  set_up_particle_deck_files_and_beam_storage(m);
  set_up_bed(m);
  alloc_sphere_cell_and_load_arrays(m);
  echo_parameters(m);
  const phase_lengths ph = fix_phase_lengths(m);
  print_column_headers(m, ph);
  tag_spheres_with_clumps(m);
  write_first_snapshots(m);
  return ph;
}

void set_up_load_table_and_wall_records(model& m) {
  // Contact radius of every beam element.
  m.beams.beam_radius = 0.003f;
  read_load_table(m);
  alloc_recorded_wall_arrays(m);
}

void run_time_loop(model& m, std::int32_t first, const phase_lengths& ph,
                   void (&pass)(model&, const phase_lengths&)) {
  // The step count is fixed at loop entry. The last step may be the largest
  // 32-bit count: stop on it rather than count past it.
  const std::int32_t last_step = m.steps.nstep;
  if (last_step >= first)
    for (m.steps.ITIMEfem = first;; ++m.steps.ITIMEfem) {
      pass(m, ph);
      if (m.steps.ITIMEfem == last_step) break;
    }
  platform::end_run(m.io);
}

void particle_pass(model& m, const phase_lengths& ph) {
  platform::write_fixed(m.io, platform::console, "(A,2I8)", {"ITIMEfem", m.steps.ITIMEfem, m.steps.nstep});
  if (m.box == box_kind::split)
    dem_step_splitbox(m, ph.NShear, ph.NGrowth, ph.NLoad);
  else
    dem_step(m, ph.NShear, ph.NGrowth, ph.NLoad);
}
