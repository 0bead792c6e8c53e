// The particle deck Vorlandeck.inp: 58 free-format records of run parameters,
// the constants derived from them (sphere sizes, mass scale, contact
// stiffness and damping, collision time, time step, step counts, view box,
// wall points) and the parameter echo on the listing file and the console.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "platform/input_checks.hpp"
#include "platform/numeric.hpp"

namespace {

constexpr int deck_unit = 55;
constexpr int listing_unit = 7;
constexpr const char* deck_name = "Vorlandeck.inp";
// Newton steps allowed for the restitution relation; the iteration converges
// in a handful of steps for every restitution coefficient in (0, 1].
constexpr int newton_step_limit = 100;

std::string show(double v) { return platform::real_text(v); }

platform::input_site deck_site(model& m, int record) {
  return {m.io, std::string(deck_name) + ", record " + std::to_string(record)};
}

// A deck the engine cannot run is refused before anything is derived from it.
[[noreturn]] void reject_deck(model& m, int record, const char* field, const std::string& value,
                              std::string_view need) {
  platform::reject_value(deck_site(m, record), field, value, need);
}

// Reads the deck record by record, one free-format read each; every real
// of the deck is a finite number.
struct deck_reader {
  model& m;
  int record = 0;
  void read(const std::vector<platform::in_ref>& targets) {
    ++record;
    platform::read_free(m.io, deck_unit, targets);
    platform::require_finite_reals(site(), targets);
  }
  platform::input_site site() const { return deck_site(m, record); }
};

// Restitution coefficients: a contact returns at most the speed it met with;
// 0 is a plastic contact.
void require_restitution(const platform::input_site& at, const char* field, double e, bool plastic_allowed) {
  if (plastic_allowed)
    platform::require_within(at, field, e, 0.0, 1.0, "a restitution coefficient lies from 0 to 1");
  else
    platform::require_above_up_to(at, field, e, 0.0, 1.0,
                                  "the sphere restitution coefficient lies above 0 and at most 1");
}

// A deck value that the parameter echo prints as read fits its field there
// (a wider one would print as asterisks).
void require_echoed(const platform::input_site& at, const char* field, double v, const char* layout) {
  const double F8_4[2] = {-99.9999, 999.9999}, F10_3[2] = {-99999.999, 999999.999}, I8[2] = {-9999999, 99999999};
  const std::string_view l = layout;
  const double* range = l == "F8.4" ? F8_4 : l == "F10.3" ? F10_3 : I8;
  platform::require_within(at, field, v, range[0], range[1],
                           "the parameter echo prints it in " + std::string(layout) + ", from " + show(range[0]) +
                               " to " + show(range[1]));
}

// The pair lists are sized by 32-bit products of a capacity and the number
// of its owners; a product that wraps would size them too small.
void require_list_storage(const platform::input_site& at, const char* field, std::int32_t cap,
                          std::int32_t owners, const std::string& owner_text) {
  const std::int64_t n = platform::product64(cap, owners);
  if (!platform::fits32(n))
    platform::reject_value(at, field, std::to_string(cap),
                           "its list of " + std::to_string(cap) + " x " + std::to_string(owners) + " " + owner_text +
                               " = " + std::to_string(n) + " entries does not fit a 32-bit count");
}

// Diameter (m) of a sphere of w grams at density rho (kg/m^3): the division
// by 10 turns the radius of a mass given in grams into metres. The exponent
// is the four-digit 0.3333, not 1/3.
double sphere_diameter(double w, double pi, double rho) {
  return (2.0 * std::pow(w * 0.75 / pi / rho, 0.3333f)) / 10.0;
}

void read_deck_records(model& m) {
  run_parameters& p = m.params;
  step_control& s = m.steps;
  wall_set& w = m.walls;
  deck_reader r{m};
  double unused_r = 0.0;
  std::int32_t unused_i = 0;
  std::string unused_t;

  r.read({p.restart_flag});                         // 1
  r.read({p.packing_pattern});                      // 2
  r.read({s.nstep});                                // 3: replaced by the computed total
  r.read({unused_r, p.stage_time, unused_r});       // 4
  if (p.stage_time < 0)
    reject_deck(m, r.record, "stage_time", show(p.stage_time), "a preparatory stage cannot last a negative time");
  r.read({p.Tstrain});                              // 5
  require_echoed(r.site(), "Tstrain", p.Tstrain, "F10.3");
  r.read({unused_t});                               // 6
  r.read({p.n_print_records});                      // 7
  if (p.n_print_records == 0)
    reject_deck(m, r.record, "n_print_records", "0", "the print interval is nstep / n_print_records");
  r.read({unused_i});                               // 8
  r.read({p.isearch});                              // 9
  require_echoed(r.site(), "isearch", p.isearch, "I8");
  if (p.isearch < 1)
    reject_deck(m, r.record, "isearch", std::to_string(p.isearch),
                "the neighbour lists are rebuilt every isearch steps; it must be at least 1");
  r.read({p.icont});                                // 10
  require_echoed(r.site(), "icont", p.icont, "I8");
  if (p.icont < 1)
    reject_deck(m, r.record, "icont", std::to_string(p.icont),
                "the time steps per binary collision must be at least 1");
  r.read({p.itime});                                // 11
  require_echoed(r.site(), "itime", p.itime, "I8");
  r.read({p.irange});                               // 12
  require_echoed(r.site(), "irange", p.irange, "I8");
  r.read({unused_i});                               // 13
  r.read({p.restart_file_name});                    // 14
  r.read({p.listing_file_name});                    // 15
  r.read({unused_t});                               // 16
  r.read({unused_t});                               // 17
  r.read({p.animation_file_name});                  // 18
  r.read({p.force_chain_file_name});                // 19
  for (int k = 20; k <= 24; ++k) r.read({unused_t});
  r.read({p.mass_flag_1, p.mass_flag_2});           // 25
  r.read({p.record26_a, p.record26_b});             // 26
  r.read({unused_r});                               // 27
  r.read({p.particle_mass_g, unused_r});            // 28
  platform::require_positive(r.site(), "particle_mass_g", p.particle_mass_g, "the particle mass (g)");
  r.read({unused_r, unused_r});                     // 29
  r.read({p.clump_mass2_g, unused_r});              // 30
  r.read({p.clump_mass3_g, unused_r});              // 31
  // Decks 30 and 31 give the clump masses as multiples of the particle mass,
  // or are overruled by it.
  if (p.mass_flag_1 != 0) {
    p.clump_mass2_g = p.clump_mass2_g * p.particle_mass_g;
    p.clump_mass3_g = p.particle_mass_g * p.clump_mass3_g;
  } else {
    p.clump_mass2_g = p.particle_mass_g;
    p.clump_mass3_g = p.particle_mass_g;
  }
  platform::require_positive(deck_site(m, 30), "clump_mass2_g", p.clump_mass2_g,
                             "the clump mass m2 (g), the record's multiple of the particle mass,");
  platform::require_positive(deck_site(m, 31), "clump_mass3_g", p.clump_mass3_g,
                             "the clump mass m3 (g), the record's multiple of the particle mass,");
  r.read({p.rho, p.rho2});                                            // 32
  platform::require_positive(r.site(), "rho", p.rho, "a density");
  platform::require_positive(r.site(), "rho2", p.rho2, "a density");
  r.read({p.young_modulus, p.young_modulus_2, p.poisson_ratio});      // 33
  platform::require_positive(r.site(), "young_modulus", p.young_modulus, "a modulus");
  platform::require_positive(r.site(), "young_modulus_2", p.young_modulus_2, "a modulus");
  r.read({p.rns});                                                    // 34
  require_echoed(r.site(), "rns", p.rns, "F8.4");
  r.read({p.eps, p.impact_velocity});                                 // 35
  require_restitution(r.site(), "eps", p.eps, false);
  r.read({p.rzs});                                                    // 36
  require_echoed(r.site(), "rzs", p.rzs, "F8.4");
  r.read({p.amu_settle, p.amu_load_start, p.amu_load_end});           // 37
  r.read({p.mxnb, p.maxnb_w, p.maxnb_Wp});                            // 38
  // The frame deck, read before, gives the beam elements; a fresh start has
  // room for fresh_start_spheres spheres (a restart checks its own count).
  require_list_storage(r.site(), "maxnb_w", p.maxnb_w, m.beams.n_beam_elem, "beam elements");
  if (!p.restart_flag) require_list_storage(r.site(), "maxnb_Wp", p.maxnb_Wp, fresh_start_spheres, "spheres");
  r.read({p.search_factor});                                          // 39
  r.read({p.temp});                                                   // 40
  require_echoed(r.site(), "temp", p.temp, "F8.4");
  r.read({w.Nwall, w.NP3});                                           // 41
  // The load control moves the platen (walls 8 to 10) and the top wall 11.
  const bool split = m.box == box_kind::split;
  if (w.Nwall < 11)
    reject_deck(m, r.record, "Nwall", std::to_string(w.Nwall),
                split ? "the split box has 11 walls (the load control moves walls 8 to 11)"
                      : "the track box needs at least 11 walls (the load control moves walls 8 to 11)");
  if (w.NP3 < (split ? 8 : 6))
    reject_deck(m, r.record, "NP3", std::to_string(w.NP3),
                split ? "the split box is built from at least 8 wall points (7 and 8 mark the split level)"
                      : "the track box is built from at least 6 wall points");
  alloc_wall_arrays(m);
  r.read({w.box_lx, w.box_ly, w.box_lz});                             // 42
  for (const auto& [field, v] : {std::pair{"box_lx", w.box_lx}, {"box_ly", w.box_ly}, {"box_lz", w.box_lz}})
    platform::require_above_up_to(r.site(), field, v, 0.0, largest_box_length,
                                  "a box size lies above 0 m and at most 1000 m");
  r.read({w.box_dx, w.box_dy});                                       // 43
  // box_dx places wall points 2, 4 and 6 along x: the split box's length
  // and the track box's platen width, a box size.
  platform::require_above_up_to(r.site(), "box_dx", w.box_dx, 0.0, largest_box_length,
                                "a box size lies above 0 m and at most 1000 m");
  r.read({w.load_frequency});                                         // 44
  r.read({w.load_period});                                            // 45: replaced by 0.36 s
  r.read({w.box_x0, w.box_y0, w.box_z0});                             // 46
  for (const auto& [field, v] : {std::pair{"box_x0", w.box_x0}, {"box_y0", w.box_y0}, {"box_z0", w.box_z0}})
    platform::require_within(r.site(), field, v, -largest_box_length, largest_box_length,
                             "the origin of the wall points lies within 1000 m of 0");
  // Wall 4 of the track box is inclined below the height box_lz of wall
  // point 5 down to the origin height of point 6; with no height between them
  // it has no normal. The split box's wall 4 is upright.
  if (!split && w.box_lz == w.box_z0)
    reject_deck(m, r.record, "box_z0", show(w.box_z0),
                "it equals box_lz of record 42, which leaves the inclined wall 4 no height");
  r.read({w.wall_mu(1), w.wall_eps(1)});                              // 47
  require_restitution(r.site(), "wall_eps(1)", w.wall_eps(1), true);
  r.read({w.wall_mu(6), w.wall_eps(6)});                              // 48
  require_restitution(r.site(), "wall_eps(6)", w.wall_eps(6), true);
  r.read({unused_r, unused_r});                                       // 49
  w.wall_vx.fill(0.0);
  w.wall_vy.fill(0.0);
  w.wall_vz.fill(0.0);
  r.read({p.gravity_x, p.gravity_y, p.gravity_z});                    // 50
  r.read({p.length_divisor, unused_i});                               // 51
  if (!p.restart_flag)
    platform::require_positive(r.site(), "length_divisor", p.length_divisor,
                               "the divisor of the cell size of a fresh start");
  r.read({w.platen_mass});                                            // 52
  if (!(w.platen_mass > 0.0))
    reject_deck(m, r.record, "platen_mass", show(w.platen_mass),
                "the top wall and the platen move as bodies of this mass (kg); it must be above 0");
  if (!(9.8f * w.platen_mass <= largest_load))
    reject_deck(m, r.record, "platen_mass", show(w.platen_mass),
                "its weight loads the bed like the platen load, which lies within 99999999.99999 N");
  r.read({w.load_max, w.load_min});                                   // 53
  require_platen_load(r.site(), "load_max", w.load_max);
  require_platen_load(r.site(), "load_min", w.load_min);
  r.read({s.ncyc});                                                   // 54
  if (s.ncyc < 0)
    reject_deck(m, r.record, "ncyc", std::to_string(s.ncyc), "the number of load cycles cannot be negative");
  r.read({unused_r, unused_r});                                       // 55
  r.read({p.Cmode});                                                  // 56
  if (p.Cmode != 1 && p.Cmode != 2)
    reject_deck(m, r.record, "Cmode", std::to_string(p.Cmode),
                "the contact model is 1 (linear) or 2 (Hertz-Mindlin)");
  if (p.Cmode == 2) {
    platform::require_positive(deck_site(m, 35), "impact_velocity", p.impact_velocity,
                               "the impact velocity of the Hertz damping (m/s)");
    // The Hertz stiffness needs 1 - nu^2 > 0 and G = E / 2 (1 + nu) > 0; an
    // isotropic elastic solid has -1 < nu <= 0.5.
    platform::require_above_up_to(deck_site(m, 33), "poisson_ratio", p.poisson_ratio, -1.0, 0.5,
                                  "the Hertz contact (Cmode 2) needs a Poisson ratio above -1 and at most 0.5");
  }
  r.read({w.load_type});                                              // 57
  r.read({w.shear_velocity});                                         // 58
  // The shear shifts wall points by shear_velocity x dtdem every step; a
  // faster shear than 1000 m/s tears the box from the bed at once.
  platform::require_within(r.site(), "shear_velocity", w.shear_velocity, -largest_shear_velocity,
                           largest_shear_velocity, "a shear velocity lies within +-1000 m/s");
  m.clumps.clump_size_limit = 81;
  alloc_wall_points(m);
}

// The cells of the sphere-beam search bin the bed: a cell needs a size, and
// one cell larger than the whole box bins nothing apart. A fresh start
// divides the size by length_divisor.
void check_cell_size(model& m) {
  const run_parameters& p = m.params;
  const wall_set& w = m.walls;
  const double box = std::max({w.box_lx, w.box_ly, w.box_lz});
  const double cell = m.grid.cell_size;
  const std::string need = " m must lie above 0 and at most the largest box size " + show(box) + " m";
  if (!(cell > 0.0 && cell <= box))
    reject_deck(m, 39, "search_factor", show(p.search_factor),
                "the cell size search_factor x r3 = " + show(cell) + need);
  if (p.restart_flag) return;
  const double divided = cell / p.length_divisor;
  if (!(divided > 0.0 && divided <= box))
    reject_deck(m, 51, "length_divisor", show(p.length_divisor),
                "the cell size search_factor x r3 / length_divisor = " + show(divided) + need);
}

void derive_scales(model& m) {
  run_parameters& p = m.params;
  p.mm_per_m = 1000;
  p.pi = 3.1415927f;
  p.d = sphere_diameter(p.particle_mass_g, p.pi, p.rho);
  p.d2 = sphere_diameter(p.clump_mass2_g / 3, p.pi, p.rho);
  p.d3 = sphere_diameter(p.clump_mass3_g / 3, p.pi, p.rho);
  p.r3 = p.d3 * 0.5;
  m.grid.cell_size = p.search_factor * p.r3;
  p.m = 12.566371f * p.r3 * p.r3 * p.r3 * p.rho / 3;
  p.cc = 0.4f;
  check_cell_size(m);
}

// Linear spring-dashpot: stiffness from the modulus, damping ratio from the
// restitution coefficient, collision time of the damped oscillator.
void linear_contact_constants(model& m) {
  run_parameters& p = m.params;
  p.stifn = 1.5707964f * p.young_modulus * p.r3;
  p.stifs = p.rns * p.stifn;
  const double L = std::log(p.eps);
  p.zn = 0 - L / std::sqrt(L * L + 9.869604950382893);
  p.Tbc = p.pi / std::sqrt(2 * p.stifn / p.m) / std::sqrt(1 - p.zn * p.zn);
  p.dtdem = p.Tbc / p.icont;
}

// Hertz-Mindlin: collision time from the Rayleigh wave speed; the stiffness
// and the damping factor come from newton.
void hertz_contact_constants(model& m) {
  run_parameters& p = m.params;
  const double G = p.young_modulus * 0.5 / (1 + p.poisson_ratio);
  p.Tbc = p.pi * p.r3 * std::sqrt(p.rho / G) / (0.163f * p.poisson_ratio + 0.8766f);
  p.dtdem = p.Tbc / p.icont;
  newton(m);
}

void derive_step_counts(model& m) {
  run_parameters& p = m.params;
  step_control& s = m.steps;
  s.cycle_steps = platform::trunc32(0.36f / p.dtdem);
  // The load waveforms and the loading records divide by the steps of a cycle.
  if (s.cycle_steps < 1)
    platform::reject_input(m.io, std::string(deck_name) + ": the time step dtdem = " + show(p.dtdem) +
                                     " s derived from the deck gives no whole step in the load cycle of 0.36 s");
  // Every step count of the run is a 32-bit integer, three quarters of a
  // cycle (3 x cycle_steps, where the loading records fall) included.
  if (s.cycle_steps > 2147483647 / 3)
    platform::reject_input(m.io, std::string(deck_name) + ": the time step dtdem = " + show(p.dtdem) +
                                     " s derived from the deck gives " + std::to_string(s.cycle_steps) +
                                     " steps in the load cycle of 0.36 s; three cycles of them do not fit a "
                                     "32-bit step count");
  const double stage_steps = p.stage_time / p.dtdem;
  if (!(stage_steps < 2147483648.0 / 3))
    reject_deck(m, 4, "stage_time", show(p.stage_time),
                "its three stages of stage_time / dtdem = " + show(stage_steps) +
                    " steps each do not fit a 32-bit step count");
  s.stable_third_steps = platform::trunc32(stage_steps);
  const std::int64_t total = platform::product64(s.ncyc, s.cycle_steps) + platform::product64(3, s.stable_third_steps);
  if (!platform::fits32(total))
    reject_deck(m, 54, "ncyc", std::to_string(s.ncyc),
                "the run of ncyc x " + std::to_string(s.cycle_steps) + " + 3 x " +
                    std::to_string(s.stable_third_steps) + " = " + std::to_string(total) +
                    " steps does not fit a 32-bit step count");
  s.nstep = platform::sum32(platform::product32(s.ncyc, s.cycle_steps),
                            platform::product32(3, s.stable_third_steps));
  p.iprint = s.nstep / p.n_print_records;
  if (p.iprint < 1) p.iprint = 1;
  m.walls.load_period = 0.36f;
  s.growth_half_steps = 0;
}

void derive_view_box_and_wall_points(model& m) {
  run_parameters& p = m.params;
  wall_set& w = m.walls;
  p.box_xmin = -p.d;
  p.box_xmax = w.box_lx + p.d;
  p.box_xc = (p.box_xmax + p.box_xmin) * 0.5;
  p.box_yc = ((p.d + w.box_ly) + (-p.d)) * 0.5;
  p.box_zc = 0.5 * ((-p.d) + (p.d + w.box_lz));

  const double x0 = w.box_x0, y0 = w.box_y0, z0 = w.box_z0;
  const double top = w.box_lz + w.box_lz + z0;
  auto set_point = [&w](int i, double x, double y, double z) {
    w.xpoint(i) = x;
    w.ypoint(i) = y;
    w.zpoint(i) = z;
  };
  set_point(1, x0, y0, z0);
  set_point(2, x0 + w.box_dx, w.box_ly + y0, top);
  set_point(3, x0, y0, top);
  set_point(4, w.xpoint(2), w.ypoint(2), w.zpoint(2));
  set_point(5, x0, y0, w.box_lz);
  set_point(6, x0 + w.box_dx, y0, z0);
}

// One echo block on the listing file or on the console; some lines go to
// one of them only.
void write_echo(model& m, int unit) {
  const bool console = unit == platform::console;
  const run_parameters& p = m.params;
  const step_control& s = m.steps;
  auto rec = [&](std::string_view layout, const std::vector<platform::out_item>& items) {
    platform::write_fixed(m.io, unit, layout, items);
  };
  const std::string pattern10 = (p.packing_pattern + std::string(20, ' ')).substr(0, 10);

  rec("(/,/,TR18,\"SHEAR FLOW OF UNIFORM SPHERES\",/,TR15,\"***********************************\",/)", {});
  rec("(TR10,\"INITIAL PACKING PATTERN: \",A10,/)", {pattern10});
  rec("(TR10,\"M-L-T SCALES:\",/,TR10,\"mass scale   : particle mass            m =\",F8.4,/,"
      "TR10,\"length scale : particle diameter        d =\",F8.4,/,"
      "TR10,\"time scale   : inverse shear rate    dudy =\",F8.4,/)",
      {p.m, p.d, p.dudy});
  rec("(TR10,\"nominal concentration           (I)    cc =\",F8.4)", {p.cc});
  rec("(TR10,\"dimensionless shear rate        (I)    bb =\",F8.4)", {p.bb});
  rec("(TR10,\"normal contact stiffness            stifn =\",E8.2)", {p.stifn});
  rec("(TR10,\"ratio shear/normal stiffness    (I)   rns =\",F8.4)", {p.rns});
  rec("(TR10,\"shear contact stiffness             stifs =\",E8.2)", {p.stifs});
  rec("(TR10,\"restitution coefficient         (I)   eps =\",F8.4)", {p.eps});
  rec("(TR10,\"normal damping coefficient             zn =\",F8.4)", {p.zn});
  rec("(TR10,\"ratio shear/normal damping      (I)   rzs =\",F8.4)", {p.rzs});
  rec("(TR10,\"shear damping coefficient              zs =\",F8.4)", {p.zs});
  rec("(TR10,\"friction coefficient            (I)   amu =\",F8.4)", {p.amu});
  rec("(TR10,\"initial temperature             (I)  temp =\",F8.4)", {p.temp});
  rec("(TR10,\"time step                              dtdem =\",F12.8)", {p.dtdem});
  rec("(TR10,\"binary collision time                 Tbc =\",F12.8,/)", {p.Tbc});
  rec("(TR10,\"starting number of steps      (I)   istep =\",I8)", {s.istep});
  rec("(TR10,\"final number of steps         (I)   nstep =\",I8)", {s.nstep});
  if (console) {
    rec("(TR10,\"final total strain            (I) Tstrain =\",F10.3)", {p.Tstrain});
    rec("(TR10,\"cnfile update interval        (I) iupdate =\",I8)", {p.iupdate});
  }
  rec("(TR10,\"neighbour list update interval(I) isearch =\",I8)", {p.isearch});
  rec("(TR10,\"number of steps/binary contact  (I) icont =\",I8)", {p.icont});
  rec("(TR10,\"otpfile print interval        (I)  iprint =\",I8)", {p.iprint});
  if (console) {
    rec("(TR10,\"Observation range for contact time  itime =\",I8)", {p.itime});
    rec("(TR10,\"Bin number in observation range    irange =\",I8,/)", {p.irange});
    rec("(TR10,\"number of fixed particle          np_fix =\",I6)", {p.np_fix});
  }
  rec("(TR10,\"number of random particle             np =\",I6)", {m.spheres.np});
  rec("(TR10,\"total number of clump                NCL =\",I6,/,/)", {m.clumps.NCL});
  if (!console) rec("(\" OverlapC = \",F6.3)", {p.OverlapC});
}

}  // namespace

void require_platen_load(const platform::input_site& at, const char* field, double v) {
  platform::require_within(at, field, v, -largest_load, largest_load,
                           "a platen load lies within +-99999999.99999 N (the load records print it in F15.5)");
}

namespace {

void read_deck(model& m) {
  platform::open_unit(m.io, deck_unit, deck_name, platform::file_status::unknown);
  read_deck_records(m);
  platform::close_unit(m.io, deck_unit);

  derive_scales(m);
  if (m.params.Cmode == 1) linear_contact_constants(m);
  if (m.params.Cmode == 2) hertz_contact_constants(m);
  derive_step_counts(m);
  derive_view_box_and_wall_points(m);
}

}  // namespace

void read_particle_deck(model& m) {
  platform::call_scope scope(m.io, "read_particle_deck");
  require_box(m, box_kind::track, "read_particle_deck");
  read_deck(m);
}

// Points 7 and 8 mark the split between the lower and the upper box at the
// single-precision height 0.26 m, on the sides x = X1 and x = X6.
void read_particle_deck_splitbox(model& m) {
  platform::call_scope scope(m.io, "read_particle_deck_splitbox");
  require_box(m, box_kind::split, "read_particle_deck_splitbox");
  read_deck(m);
  wall_set& w = m.walls;
  w.xpoint(7) = w.xpoint(1);
  w.ypoint(7) = w.ypoint(1);
  w.zpoint(7) = 0.26f;
  w.xpoint(8) = w.xpoint(6);
  w.ypoint(8) = w.ypoint(6);
  w.zpoint(8) = w.zpoint(7);
  require_split_level({m.io, "Vorlandeck.inp, records 42 and 46 (box_lz = " + show(w.box_lz) +
                                 ", box_z0 = " + show(w.box_z0) + ")"},
                      w);
}

// The upper box is sheared against the lower one at the split level: a
// level on or outside the floor or the top shears nothing.
void require_split_level(const platform::input_site& at, const wall_set& w) {
  const double Z1 = w.zpoint(1), Z2 = w.zpoint(2);
  for (const std::int32_t k : {7, 8})
    if (!(Z1 < w.zpoint(k) && w.zpoint(k) < Z2))
      platform::reject_value(at, "Z" + std::to_string(k), show(w.zpoint(k)),
                             "the split level lies strictly between the floor Z1 = " + show(Z1) +
                                 " m and the top Z2 = " + show(Z2) + " m");
}

// Damping factor of the Hertz contact: the root x of the fitted relation
// between restitution coefficient and damping, found by Newton's method from
// x = 1; then the Hertz stiffness of two reference spheres and the factor.
void newton(model& m) {
  platform::call_scope scope(m.io, "newton");
  run_parameters& p = m.params;
  const double e = p.eps;
  const double tol = 1e-5f;
  double x = 1;
  int steps_left = newton_step_limit;
  for (;;) {
    const double x2 = x * x;
    const double x4 = x2 * x2;
    const double f = ((1.1487f * e * x + 2.9839f * e) * x + (3.5839f * e - 2.5839f)) * x +
                     0.3265f * e * x4 + (e - 1);
    const double fp = ((1.306f * e * x + 3.4461f * e) * x + 2.9839f * (e + e)) * x +
                      (3.5839f * e - 2.5839f);
    if (std::fabs(fp) + 1 == 1) {
      platform::pause_run(m.io, "err!  --- newton();");
      platform::fail_run(m.io, "newton: the restitution relation has no slope at x = " + show(x) +
                                   " for eps = " + show(e) + "; no Hertz damping factor");
    }
    if (std::fabs(f) <= tol) break;
    const double x_new = x - f / fp;
    if (std::fabs(x_new - x) < tol && std::fabs(f) < tol) break;
    x = x_new;
    if (--steps_left == 0) {
      platform::pause_run(m.io, "222");
      platform::fail_run(m.io, "newton: no root of the restitution relation for eps = " + show(e) +
                                   " within " + std::to_string(newton_step_limit) + " steps");
    }
  }

  const double nu = p.poisson_ratio;
  const double Reff = p.d3 * p.d2 / (p.d3 + p.d2) * 0.25;
  p.stifn = ((p.young_modulus_2 + p.young_modulus) * 0.5 / (1 - nu * nu)) * 1.3333334f *
            std::sqrt(Reff);
  const double x5 = x * (x * x) * (x * x);
  const double D = 2 * Reff;
  const double D3 = D * D * D;
  p.hertz_damping = std::pow(std::fmax(p.impact_velocity / x5, 1e-20), -0.2f) / 1.15344f / 1.5 /
                    std::pow(p.stifn / (2.0943952230928886 * p.rho * D3), 0.4f);
}

void echo_parameters(model& m) {
  platform::call_scope scope(m.io, "echo_parameters");
  write_echo(m, listing_unit);
  write_echo(m, platform::console);
}
