// The particle deck: reading rules, derived constants, the parameter echo
// and the decks the engine refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

// A linear-contact deck (Cmode 1) of a 1000 g particle at 1000 kg/m^3.
std::vector<std::string> base_deck() {
  return {
      "F",                       // 1 restart_flag
      "'cubic'",                 // 2 packing_pattern
      "999",                     // 3 nstep (replaced)
      "0.0 0.0005 0.0",          // 4 stage_time 0.0005 s
      "0.25",                    // 5 Tstrain
      "'unused'",                // 6
      "10",                      // 7 n_print_records
      "0",                       // 8
      "20",                      // 9 isearch
      "50",                      // 10 icont
      "100",                     // 11 itime
      "8",                       // 12 irange
      "0",                       // 13
      "'restart.dat'",           // 14
      "'listing.txt'",           // 15
      "'a16'",                   // 16
      "'a17'",                   // 17
      "'anim.dat'",              // 18
      "'chain.dat'",             // 19
      "'a20'", "'a21'", "'a22'", "'a23'", "'a24'",  // 20-24
      "0 0",                     // 25 mass flags
      "1.0 2.0",                 // 26
      "0.0",                     // 27
      "1000.0 0.0",              // 28 particle_mass_g
      "0.0 0.0",                 // 29
      "2.0 0.0",                 // 30
      "3.0 0.0",                 // 31
      "1000.0 2000.0",           // 32 rho, rho2
      "1.0e6 2.0e6 0.3",         // 33 E, E2, nu
      "0.5",                     // 34 rns
      "0.5 1.0",                 // 35 eps, impact_velocity
      "0.2",                     // 36 rzs
      "0.1 0.5 0.5",             // 37 friction schedule
      "10 20 6",                 // 38 mxnb, maxnb_w, maxnb_Wp
      "2.0",                     // 39 search_factor
      "1.25",                    // 40 temp
      "13 6",                    // 41 Nwall, NP3
      "0.3 0.6 0.4",             // 42 box
      "0.05 0.0",                // 43 box_dx, box_dy
      "5.0",                     // 44 load_frequency
      "99.0",                    // 45 load_period (replaced)
      "0.01 0.02 0.03",          // 46 origin of the wall points
      "0.3 0.8",                 // 47 wall 1
      "0.4 0.7",                 // 48 wall 6
      "1.0 1.0",                 // 49
      "0.0 0.0 -9.8",            // 50 gravity
      "1.0 0",                   // 51 length_divisor
      "100.0",                   // 52 platen_mass
      "5000.0 1000.0",           // 53 load levels
      "2",                       // 54 ncyc
      "0.0 0.0",                 // 55
      "1",                       // 56 Cmode
      "1",                       // 57 load_type
      "0.001",                   // 58 shear_velocity
  };
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Writes the deck into a fresh directory and reads it there.
struct deck_case {
  std::string dir;
  std::unique_ptr<captured_model> cm;
  deck_case(const std::string& name, const std::vector<std::string>& lines,
            const std::string& operator_input = "")
      : dir(scratch_dir(name)), cm(std::make_unique<captured_model>(operator_input)) {
    write_file(dir + "/Vorlandeck.inp", join(lines));
  }
  model& m() { return cm->m; }
  void read() {
    in_directory here(dir);
    read_particle_deck(cm->m);
  }
};

std::vector<std::string> with(std::vector<std::string> lines, int record, const std::string& text) {
  lines[static_cast<std::size_t>(record - 1)] = text;
  return lines;
}

}  // namespace

// The echo of the base deck, hand-checked:
//   d   = 2 (1000 * 0.75 / pi / 1000)^0.3333 / 10 = 0.124076   (F8.4: 0.1241)
//   d3  = 2 (333.33 * 0.75 / pi / 1000)^0.3333 / 10 = 0.0860327, r3 = 0.0430163
//   m   = 4 pi / 3 r3^3 rho = 0.333418 kg                          (0.3334)
//   stifn = pi/2 E r3 = 1.5708 * 1e6 * 0.0430163 = 67570           (0.68E+05)
//   stifs = 0.5 stifn = 33785                                       (0.34E+05)
//   zn  = ln 2 / sqrt(ln^2 2 + pi^2) = 0.693147 / 3.217143 = 0.215454 (0.2155)
//   Tbc = pi / sqrt(2 * 67570 / 0.333418) / sqrt(1 - 0.215454^2)
//       = pi / 636.64 / 0.976514 = 0.00505329
//   dtdem = Tbc / 50 = 0.000101066                                  (0.00010107)
//   nstep = 2 trunc(0.36 / dtdem) + 3 trunc(0.0005 / dtdem) = 2 * 3562 + 3 * 4 = 7136
//   iprint = 7136 / 10 = 713
TEST(ParticleDeck, EchoOnListingAndConsoleMatchesHandCheckedText) {
  deck_case c("deck_echo", base_deck());
  c.read();
  {
    in_directory here(c.dir);
    open_particle_outputs(c.m());
    c.m().spheres.np = 1234;
    c.m().clumps.NCL = 747;
    echo_parameters(c.m());
    platform::close_all_units(c.m().io);
  }
  const std::string head =
      "\n"
      "\n"
      "                  SHEAR FLOW OF UNIFORM SPHERES\n"
      "               ***********************************\n"
      "\n"
      "          INITIAL PACKING PATTERN: cubic     \n"
      "\n"
      "          M-L-T SCALES:\n"
      "          mass scale   : particle mass            m =  0.3334\n"
      "          length scale : particle diameter        d =  0.1241\n"
      "          time scale   : inverse shear rate    dudy =  0.0000\n"
      "\n"
      "          nominal concentration           (I)    cc =  0.4000\n"
      "          dimensionless shear rate        (I)    bb =  0.0000\n"
      "          normal contact stiffness            stifn =0.68E+05\n"
      "          ratio shear/normal stiffness    (I)   rns =  0.5000\n"
      "          shear contact stiffness             stifs =0.34E+05\n"
      "          restitution coefficient         (I)   eps =  0.5000\n"
      "          normal damping coefficient             zn =  0.2155\n"
      "          ratio shear/normal damping      (I)   rzs =  0.2000\n"
      "          shear damping coefficient              zs =  0.0000\n"
      "          friction coefficient            (I)   amu =  0.0000\n"
      "          initial temperature             (I)  temp =  1.2500\n"
      "          time step                              dtdem =  0.00010107\n"
      "          binary collision time                 Tbc =  0.00505329\n"
      "\n"
      "          starting number of steps      (I)   istep =       0\n"
      "          final number of steps         (I)   nstep =    7136\n";
  const std::string listing =
      head +
      "          neighbour list update interval(I) isearch =      20\n"
      "          number of steps/binary contact  (I) icont =      50\n"
      "          otpfile print interval        (I)  iprint =     713\n"
      "          number of random particle             np =  1234\n"
      "          total number of clump                NCL =   747\n"
      "\n"
      "\n"
      " OverlapC =  0.000\n";
  const std::string console =
      head +
      "          final total strain            (I) Tstrain =     0.250\n"
      "          cnfile update interval        (I) iupdate =       0\n"
      "          neighbour list update interval(I) isearch =      20\n"
      "          number of steps/binary contact  (I) icont =      50\n"
      "          otpfile print interval        (I)  iprint =     713\n"
      "          Observation range for contact time  itime =     100\n"
      "          Bin number in observation range    irange =       8\n"
      "\n"
      "          number of fixed particle          np_fix =     0\n"
      "          number of random particle             np =  1234\n"
      "          total number of clump                NCL =   747\n"
      "\n"
      "\n";
  EXPECT_EQ(read_file(c.dir + "/listing.txt"), listing);
  EXPECT_EQ(c.cm->console_text(), console);
}

// Hertz-Mindlin (Cmode 2), hand-checked:
//   G = 1e6 * 0.5 / 1.3 = 384615; Tbc = pi r3 sqrt(rho / G) / (0.163 * 0.3 + 0.8766)
//     = pi * 0.0430163 * 0.0509902 / 0.9255 = 0.00744549; dtdem = Tbc / 50 = 0.000148910
//   stifn = ((2e6 + 1e6) / 2 / (1 - 0.09)) * 4/3 * sqrt(Reff), Reff = d3 / 4 = 0.0215082
//         = 1648352 * 1.33333 * 0.146657 = 227916                (0.23E+06)
TEST(ParticleDeck, HertzEchoShowsCollisionTimeAndNoLinearConstants) {
  deck_case c("deck_echo_hertz", with(base_deck(), 56, "2"));
  c.read();
  {
    in_directory here(c.dir);
    open_particle_outputs(c.m());
    echo_parameters(c.m());
    platform::close_all_units(c.m().io);
  }
  const auto lines = split_lines(c.cm->console_text());
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("          normal contact stiffness            stifn =0.23E+06"));
  EXPECT_TRUE(has("          shear contact stiffness             stifs =0.00E+00"));
  EXPECT_TRUE(has("          normal damping coefficient             zn =  0.0000"));
  EXPECT_TRUE(has("          time step                              dtdem =  0.00014891"));
  EXPECT_TRUE(has("          binary collision time                 Tbc =  0.00744549"));
  EXPECT_NEAR(c.m().params.stifn, 227916.25374942346, 1e-8);
}

TEST(ParticleDeck, ThousandGramSphereUsesTheFourDigitExponent) {
  deck_case c("deck_sphere", base_deck());
  c.read();
  // (2 (750 / pi / 1000)^0.3333) / 10; the exponent 1/3 would give 0.1240701.
  EXPECT_NEAR(c.m().params.d, 0.12407602213665922, 1e-16);
  EXPECT_EQ(c.m().params.pi, 3.1415927410125732);
  EXPECT_EQ(c.m().params.mm_per_m, 1000.0);
  EXPECT_EQ(c.m().params.cc, 0.4000000059604645);
  // cell edge = search_factor * r3
  EXPECT_DOUBLE_EQ(c.m().grid.cell_size, 2.0 * 0.08603265984137057 * 0.5);
}

// Deck 30 = 2 and deck 31 = 3 (multiples of M = 1000 g) count only with
// mass flag 1; with flag 0 both clump masses are M.
TEST(ParticleDeck, MassFlagSelectsTheClumpMasses) {
  struct mass_case {
    const char* flags;
    double m2_g, m3_g, d2, d3;
  };
  const double d_third = 0.08603265984137057;  // D(1000 / 3)
  const double d_two_thirds = 0.10839185428446434;  // D(2000 / 3)
  const double d_whole = 0.12407602213665922;  // D(1000)
  for (const mass_case& k : {mass_case{"0 0", 1000, 1000, d_third, d_third},
                             mass_case{"0 1", 1000, 1000, d_third, d_third},
                             mass_case{"1 0", 2000, 3000, d_two_thirds, d_whole}}) {
    SCOPED_TRACE(k.flags);
    deck_case c("deck_mass", with(base_deck(), 25, k.flags));
    c.read();
    const run_parameters& p = c.m().params;
    EXPECT_EQ(p.clump_mass2_g, k.m2_g);
    EXPECT_EQ(p.clump_mass3_g, k.m3_g);
    EXPECT_NEAR(p.d2, k.d2, 1e-16);
    EXPECT_NEAR(p.d3, k.d3, 1e-16);
    EXPECT_EQ(p.r3, p.d3 * 0.5);
  }
}

// The Newton root of the restitution relation: eps 0.5 gives x = 0.7351530
// (four Newton steps from 1); eps 0.1 gives x = -0.386985 < 0, so
// impact_velocity / x^5 < 0 and the bound 1e-20 sets the factor:
//   (1e-20)^-0.2 / 1.15344 / 1.5 / (stifn / (2/3 pi rho (2 Reff)^3))^0.4.
TEST(ParticleDeck, NewtonDampingFactorOfTheHertzContact) {
  struct newton_case {
    const char* eps;
    double hertz_damping;
  };
  for (const newton_case& k : {newton_case{"0.5 1.0", 0.0006497238580315527},
                               newton_case{"0.1 1.0", 8.837941401653044}}) {
    SCOPED_TRACE(k.eps);
    deck_case c("deck_newton", with(with(base_deck(), 56, "2"), 35, k.eps));
    c.read();
    EXPECT_NEAR(c.m().params.hertz_damping, k.hertz_damping, 1e-12 * k.hertz_damping);
    EXPECT_NEAR(c.m().params.stifn, 227916.25374942346, 1e-8);
  }
}

// Above 1 the restitution relation has no root: Newton runs out of steps,
// pauses with "222" and the run ends with a message instead of going on. (A
// deck cannot give such an eps; the iteration is called on the model.)
TEST(ParticleDeck, NewtonWithoutRootPausesThenEndsTheRun) {
  deck_case c("deck_newton_fail", with(base_deck(), 56, "2"), "\n");
  c.read();
  c.m().params.eps = 1.5;
  try {
    newton(c.m());
    FAIL() << "the run went on";
  } catch (const platform::run_ended& e) {
    EXPECT_NE(e.status, 0);
    const std::string out = c.cm->console_text();
    EXPECT_NE(out.find("222"), std::string::npos);
    EXPECT_NE(out.find("newton"), std::string::npos);
    EXPECT_NE(out.find("1.5"), std::string::npos);
  }
}

TEST(ParticleDeck, LinearContactWithoutDampingHasTheUndampedCollisionTime) {
  deck_case c("deck_eps1", with(base_deck(), 35, "1.0 1.0"));
  c.read();
  const run_parameters& p = c.m().params;
  EXPECT_EQ(p.zn, 0.0);
  EXPECT_EQ(p.Tbc, p.pi / std::sqrt(2 * p.stifn / p.m));
  EXPECT_EQ(p.dtdem, p.Tbc / 50);
}

// Decks 3 and 45 are replaced by the computed total and 0.36 s; a print
// count above the step count (or negative) gives a print interval of 1.
TEST(ParticleDeck, StepCountsAndPrintInterval) {
  struct step_case {
    const char* deck3;
    const char* deck7;
    std::int32_t iprint;
  };
  for (const step_case& k : {step_case{"999", "10", 713}, step_case{"123456", "100000", 1},
                             step_case{"-5", "-3", 1}}) {
    SCOPED_TRACE(k.deck7);
    deck_case c("deck_steps", with(with(base_deck(), 3, k.deck3), 7, k.deck7));
    c.read();
    const step_control& s = c.m().steps;
    EXPECT_EQ(s.cycle_steps, 3562);
    EXPECT_EQ(s.stable_third_steps, 4);
    EXPECT_EQ(s.nstep, 7136);
    EXPECT_EQ(s.growth_half_steps, 0);
    EXPECT_EQ(c.m().params.iprint, k.iprint);
    EXPECT_EQ(c.m().walls.load_period, 0.36000001430511475);
  }
}

TEST(ParticleDeck, FreeFormatRecordRules) {
  auto lines = base_deck();
  lines[1] = "'abcdefghijklmnopqrstuvwxyz'";  // 2: a text keeps its first 20 characters
  lines[4] = "0.25 7 8 9";                    // 5: values past the first are ignored
  lines[41] = "0.3 0.6\n0.4";                 // 42: the third value comes from the next line
  deck_case c("deck_rules", lines);
  c.read();
  const model& m = c.m();
  EXPECT_EQ(m.params.packing_pattern, "abcdefghijklmnopqrst");
  EXPECT_EQ(m.params.listing_file_name, "listing.txt         ");
  EXPECT_EQ(m.params.Tstrain, 0.25);
  EXPECT_EQ(m.walls.box_lx, 0.3);
  EXPECT_EQ(m.walls.box_ly, 0.6);
  EXPECT_EQ(m.walls.box_lz, 0.4);
  EXPECT_EQ(m.walls.box_dx, 0.05);  // record 43 read from its own line
  EXPECT_EQ(m.steps.ncyc, 2);
  EXPECT_EQ(m.walls.shear_velocity, 0.001);
}

// Walls other than 1 and 6 start without friction and restitution; every
// wall is at rest; six wall points span the box from the origin of deck 46.
TEST(ParticleDeck, WallsAndWallPoints) {
  deck_case c("deck_walls", with(base_deck(), 41, "12 8"));
  c.read();
  const wall_set& w = c.m().walls;
  ASSERT_EQ(w.wall_mu.size(), 12);
  ASSERT_EQ(w.xpoint.size(), 8);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(w.wall_mu(i), i == 1 ? 0.3 : i == 6 ? 0.4 : 0.0) << i;
    EXPECT_EQ(w.wall_eps(i), i == 1 ? 0.8 : i == 6 ? 0.7 : 0.0) << i;
    EXPECT_EQ(w.wall_vx(i), 0.0);
    EXPECT_EQ(w.wall_vy(i), 0.0);
    EXPECT_EQ(w.wall_vz(i), 0.0);
  }
  const double top = 0.4 + 0.4 + 0.03;  // twice the box height above the origin
  const double pts[8][3] = {{0.01, 0.02, 0.03},        {0.01 + 0.05, 0.6 + 0.02, top},
                            {0.01, 0.02, top},         {0.01 + 0.05, 0.6 + 0.02, top},
                            {0.01, 0.02, 0.4},         {0.01 + 0.05, 0.02, 0.03},
                            {0, 0, 0},                 {0, 0, 0}};
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(w.xpoint(i), pts[i - 1][0]) << i;
    EXPECT_EQ(w.ypoint(i), pts[i - 1][1]) << i;
    EXPECT_EQ(w.zpoint(i), pts[i - 1][2]) << i;
  }
  EXPECT_EQ(c.m().clumps.clump_size_limit, 81);
  // View box: x from -d to lx + d about its centre.
  const run_parameters& p = c.m().params;
  EXPECT_EQ(p.box_xmin, -p.d);
  EXPECT_EQ(p.box_xmax, 0.3 + p.d);
  EXPECT_EQ(p.box_xc, (p.box_xmax + p.box_xmin) * 0.5);
}

// A deck the engine cannot run is refused with one line naming the file,
// the record, the field and the value, before anything is derived from it.
TEST(ParticleDeck, DecksOutsideTheLimitsAreRejected) {
  struct bad_case {
    int record;
    const char* text;
    const char* shown;
    int shown_record;
  };
  const std::vector<bad_case> cases = {
      {7, "0", "n_print_records = 0", 7},  {10, "0", "icont = 0", 10},
      {10, "-2", "icont = -2", 10},        {56, "3", "Cmode = 3", 56},
      {56, "0", "Cmode = 0", 56},          {35, "0.0 1.0", "eps = 0", 35},
      {35, "-0.5 1.0", "eps = -0.5", 35},  {41, "5 6", "Nwall = 5", 41},
      {41, "10 6", "Nwall = 10", 41},      {41, "13 4", "NP3 = 4", 41},
      {46, "0.0 0.0 0.4", "box_z0 = 0.4", 46},
      {9, "0", "isearch = 0", 9},          {9, "-4", "isearch = -4", 9},
      {52, "0.0", "platen_mass = 0", 52},
  };
  for (const bad_case& k : cases) {
    SCOPED_TRACE(k.shown);
    deck_case c("deck_bad", with(base_deck(), k.record, k.text));
    try {
      c.read();
      ADD_FAILURE() << "deck accepted";
    } catch (const platform::run_ended& e) {
      EXPECT_NE(e.status, 0);
      const std::string out = c.cm->console_text();
      EXPECT_NE(out.find("Vorlandeck.inp"), std::string::npos) << out;
      EXPECT_NE(out.find("record " + std::to_string(k.shown_record)), std::string::npos) << out;
      EXPECT_NE(out.find(k.shown), std::string::npos) << out;
      EXPECT_EQ(c.m().params.dtdem, 0.0);
      EXPECT_EQ(c.m().walls.xpoint.size(), 0);
    }
  }
}

// A time step longer than the load cycle of 0.36 s leaves no step in a cycle.
// E = 100 Pa with one step per collision, hand-checked: stifn = pi/2 * 100 *
// 0.0430163 = 6.757, Tbc = pi / sqrt(2 * 6.757 / 0.333418) / 0.976514 = 0.5054 s.
TEST(ParticleDeck, TimeStepBeyondTheLoadCycleIsRejected) {
  struct dt_case {
    const char* E;
    bool accepted;
  };
  // E = 200 Pa: Tbc = 0.3574 s, one step in a cycle.
  for (const dt_case& k : {dt_case{"100.0 2.0e6 0.3", false}, dt_case{"200.0 2.0e6 0.3", true}}) {
    SCOPED_TRACE(k.E);
    deck_case c("deck_long_step", with(with(base_deck(), 10, "1"), 33, k.E));
    try {
      c.read();
      EXPECT_TRUE(k.accepted);
      EXPECT_EQ(c.m().steps.cycle_steps, 1);
    } catch (const platform::run_ended& e) {
      EXPECT_FALSE(k.accepted);
      EXPECT_EQ(e.status, 2);
      const std::string out = c.cm->console_text();
      EXPECT_NE(out.find("Vorlandeck.inp"), std::string::npos) << out;
      EXPECT_NE(out.find("dtdem = 0.505"), std::string::npos) << out;
    }
  }
}

TEST(ParticleDeckDeathTest, RejectedDeckEndsWithNonZeroStatus) {
  const std::string dir = scratch_dir("deck_bad_exit");
  write_file(dir + "/Vorlandeck.inp", join(with(base_deck(), 41, "5 6")));
  EXPECT_EXIT(
      {
        in_directory here(dir);
        auto m = std::make_unique<model>();
        read_particle_deck(*m);
        std::exit(0);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "");
}

TEST(ParticleDeck, ShortDeckEndsAtEndOfFileOnUnit55) {
  auto lines = base_deck();
  lines.resize(40);
  deck_case c("deck_short", lines);
  try {
    c.read();
    FAIL() << "short deck accepted";
  } catch (const platform::run_ended& e) {
    EXPECT_EQ(e.status, 24);
    EXPECT_NE(c.cm->console_text().find("Vorlandeck.inp"), std::string::npos);
  }
}

// Values the model cannot run with, each refused naming the file, the record,
// the field and the value; next to each limit a value just inside it runs.
// Base deck: r3 = 0.0430163 m, box 0.3 x 0.6 x 0.4 m, dtdem = 0.000101066 s
// (3562 steps a cycle, 4 a stage), no frame (maxnb_w x 0 elements).
TEST(ParticleDeck, ValuesOutsideThePhysicsAreRejectedAndEdgeValuesKept) {
  struct value_case {
    std::vector<std::pair<int, const char*>> records;
    const char* shown;  // the field and value in the refusal; nullptr: accepted
    int record;
    std::int32_t beam_elements = 0;
  };
  const std::vector<value_case> cases = {
      {{{4, "0.0 -1.0 0.0"}}, "stage_time = -1", 4},
      {{{4, "0.0 1e300 0.0"}}, "stage_time = 1e+300", 4},
      {{{4, "0.0 0.0 0.0"}, {54, "0"}}, nullptr, 0},  // no stage and no cycle: nstep = 0
      {{{28, "0.0 0.0"}}, "particle_mass_g = 0", 28},
      {{{25, "1 0"}, {30, "-1.0 0.0"}}, "clump_mass2_g = -1000", 30},
      {{{25, "1 0"}, {28, "1e200 0.0"}, {31, "1e200 0.0"}}, "clump_mass3_g = inf", 31},
      {{{32, "0.0 2000.0"}}, "rho = 0", 32},
      {{{32, "1000.0 -1.0"}}, "rho2 = -1", 32},
      {{{33, "-1.0e6 2.0e6 0.3"}}, "young_modulus = -1e+06", 33},
      {{{33, "1.0e6 0.0 0.3"}}, "young_modulus_2 = 0", 33},
      {{{35, "1.5 1.0"}}, "eps = 1.5", 35},
      {{{35, "1.0 1.0"}}, nullptr, 0},
      {{{56, "2"}, {35, "0.5 0.0"}}, "impact_velocity = 0", 35},
      {{{56, "2"}, {33, "1.0e6 2.0e6 -1.0"}}, "poisson_ratio = -1", 33},
      {{{56, "2"}, {33, "1.0e6 2.0e6 0.7"}}, "poisson_ratio = 0.7", 33},
      {{{56, "2"}, {33, "1.0e6 2.0e6 0.5"}}, nullptr, 0},
      // maxnb_Wp x 52000 spheres of a fresh start: 82596 wraps to 24704 entries.
      {{{38, "10 20 82596"}}, "maxnb_Wp = 82596", 38},
      {{{38, "10 20 41297"}}, nullptr, 0},  // 2147444000 entries
      {{{1, "T"}, {38, "10 20 82596"}}, nullptr, 0},  // a restart checks its own sphere count
      // maxnb_w x 47 beam elements: 45691141 x 47 = 2147483627 entries.
      {{{38, "10 45691142 6"}}, "maxnb_w = 45691142", 38, 47},
      {{{38, "10 45691141 6"}}, nullptr, 0, 47},
      {{{39, "-1.0"}}, "search_factor = -1", 39},
      {{{39, "1e300"}}, "search_factor = 1e+300", 39},
      {{{39, "14.0"}}, "search_factor = 14", 39},  // cell 0.602 m above the box's 0.6 m
      {{{39, "13.9"}}, nullptr, 0},
      {{{51, "0.0 0"}}, "length_divisor = 0", 51},
      {{{51, "0.1 0"}}, "length_divisor = 0.1", 51},
      {{{1, "T"}, {51, "0.0 0"}}, nullptr, 0},  // a restart does not divide the cell size
      {{{42, "0.0 0.6 0.4"}}, "box_lx = 0", 42},
      {{{42, "0.3 -1.0 0.4"}}, "box_ly = -1", 42},
      {{{42, "0.3 0.6 1e300"}}, "box_lz = 1e+300", 42},
      {{{46, "1e300 0.0 0.0"}}, "box_x0 = 1e+300", 46},
      {{{43, "-1e300 0.0"}}, "box_dx = -1e+300", 43},
      {{{43, "0.0 0.0"}}, "box_dx = 0", 43},  // a box (platen) of no length
      {{{43, "-0.3 0.0"}}, "box_dx = -0.3", 43},
      {{{43, "1000.001 0.0"}}, "box_dx = 1000.001", 43},
      {{{42, "1000.0 0.6 0.4"}, {43, "1000.0 0.0"}, {46, "1000.0 -1000.0 0.0"}}, nullptr, 0},
      {{{58, "1e300"}}, "shear_velocity = 1e+300", 58},
      {{{58, "-1000.5"}}, "shear_velocity = -1000.5", 58},
      {{{58, "-1000.0"}}, nullptr, 0},  // the other direction
      {{{58, "0.0"}}, nullptr, 0},      // no shear
      {{{47, "0.3 1.5"}}, "wall_eps(1) = 1.5", 47},
      {{{48, "0.4 -0.1"}}, "wall_eps(6) = -0.1", 48},
      {{{47, "0.3 0.0"}}, nullptr, 0},  // a plastic wall
      {{{52, "-1.0"}}, "platen_mass = -1", 52},
      {{{52, "1e300"}}, "platen_mass = 1e+300", 52},
      {{{53, "1e300 1000.0"}}, "load_max = 1e+300", 53},
      {{{53, "5000.0 -1e30"}}, "load_min = -1e+30", 53},
      {{{54, "-1"}}, "ncyc = -1", 54},
      // 602887 x 3562 + 3 x 4 = 2147483506 steps; one cycle more does not fit.
      {{{54, "602888"}}, "ncyc = 602888", 54},
      {{{54, "602887"}}, nullptr, 0},
      // dtdem = 2.5e-10 s: 1.4e9 steps a cycle, three quarters of which do not
      // fit (a refusal of the derived time step, record 0).
      {{{10, "20000000"}}, "dtdem = 2.5", 0},
  };
  for (const value_case& k : cases) {
    auto lines = base_deck();
    std::string name;
    for (const auto& [record, text] : k.records) {
      lines = with(lines, record, text);
      name += std::to_string(record) + ": " + text + "; ";
    }
    SCOPED_TRACE(name);
    deck_case c("deck_value", lines);
    c.m().beams.n_beam_elem = k.beam_elements;
    try {
      c.read();
      EXPECT_EQ(k.shown, nullptr) << "deck accepted";
    } catch (const platform::run_ended& e) {
      ASSERT_NE(k.shown, nullptr) << e.message;
      EXPECT_EQ(e.status, 2);
      const std::string place =
          k.record == 0 ? std::string("Vorlandeck.inp: ") : "Vorlandeck.inp, record " + std::to_string(k.record) + ": ";
      EXPECT_NE(e.message.find(place), std::string::npos) << e.message;
      EXPECT_NE(e.message.find(k.shown), std::string::npos) << e.message;
    }
  }
}
