// The three programs on their small examples with one input record broken
// per case: a deck value the model cannot run with ends the run with exit
// status 2 and one line naming the file, the record and the value; a file
// whose counts promise more records than it holds ends at its end (24);
// storage beyond the machine ends with the out-of-memory error (41) naming
// the frame deck. Odd values that still run are kept. Every case is set up
// in its own copy of the program's small example (examples/small/ for
// trackbox, examples/small_split/ for splitbox and loadbox), whose particle
// decks share their record numbers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/memory.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

// A restart of three spheres of two clumps at rest inside the box, with two
// sphere-sphere records and one sphere-wall record, read when record 1 of
// the particle deck is T. The track box has 6 wall points and 13 walls, the
// split box 8 and 11, so the start step stands on line 22 in both.
std::vector<std::string> restart_lines(bool split) {
  std::vector<std::string> lines = {split ? "3 3 8" : "3 3 6", "0 0 0 0"};
  const std::vector<std::string> track_points = {
      "         1   0.00000   0.00000   0.00000", "         2   0.30000   2.40000   1.00000",
      "         3   0.00000   0.00000   1.00000", "         4   0.30000   2.40000   1.00000",
      "         5   0.00000   0.00000   0.50000", "         6   0.30000   0.00000   0.00000"};
  const std::vector<std::string> split_points = {
      "         1   0.00000   0.00000   0.00000", "         2   0.60000   0.30000   1.90000",
      "         3   0.00000   0.00000   1.90000", "         4   0.60000   0.30000   1.90000",
      "         5   0.00000   0.00000   0.95000", "         6   0.60000   0.00000   0.00000",
      "         7   0.00000   0.00000   0.26000", "         8   0.60000   0.00000   0.26000"};
  for (const std::string& p : split ? split_points : track_points) lines.push_back(p);
  const int walls = split ? 11 : 13;
  for (int w = 1; w <= walls; ++w) {
    const std::string n = std::to_string(w);
    lines.push_back(std::string(10 - n.size(), ' ') + n + "   0.00000   0.00000   0.00000");
  }
  for (const char* l : {
           "0 3",                                          // line 22: start step, sphere records
           "1 0.10 0.20 0.05 0.020 0 0 0 0 0 0 0 0 0 1",  // line 23
           "2 0.11 0.20 0.05 0.016 0 0 0 0 0 0 0 0 0 1",  // line 24
           "3 0.20 0.40 0.05 0.030 0 0 0 0 0 0 0 0 0 2",  // line 25
           "2",                                            // line 26
           "1 1 3 0 0 0",                                  // line 27
           "2 2 3 0 0 0",                                  // line 28
           "1",
           "1 3 5 0 0 0",
       })
    lines.push_back(l);
  return lines;
}

// A frame of the given nodes in a row and one element from the first node to
// the last: with 20000 nodes a half band width of 6 x 20000 = 120000 columns
// over 120000 equations.
std::string row_frame(int nodes) {
  const std::string n = std::to_string(nodes);
  std::string s = "TRAVLOK frame deck\none element over the whole row\ncounts\n" + n + " 1 1 3 2 6 1\ncounts\n0 0 0\nnodes\n";
  for (int k = 1; k <= nodes; ++k) s += std::to_string(k) + " " + std::to_string(0.001 * k) + " 0.1 0.075\n";
  s += std::to_string(nodes + 1) + " 0.0 0.1 1.0\nelements\n1 1 " + n + " " + std::to_string(nodes + 1) +
       " 1.0 5.43E-03 8.89E-06 2.49E-05 3.12E-07 0.0 0.0\n";
  s += "supports\nloads\nmaterials\n1 2.1E11 8.1E10\n";
  return s;
}

struct program {
  const char* name;
  const char* exe;
  const char* example;
  bool split;
};
const program trackbox{"trackbox", TRACKBOX_EXE, "small", false};
const program splitbox{"splitbox", SPLITBOX_EXE, "small_split", true};
const program loadbox{"loadbox", LOADBOX_EXE, "small_split", true};

// The programs a case runs on.
enum : unsigned { track = 1, split = 2, load = 4, coupled = track | split, split_box = split | load, all = 7 };

struct edit {
  const char* file;
  int line;          // 1-based; 0 replaces the whole file
  std::string text;  // the new line (or file)
};

struct broken_case {
  const char* name;
  std::vector<edit> edits;
  int status;
  std::vector<std::string> words;  // all must be in the output
  unsigned programs = all;
};

// No stage and no cycle: the run is set up and ends without a step.
const edit no_steps_4{"Vorlandeck.inp", 4, "0.0 0.0 0.0"};
const edit no_steps_54{"Vorlandeck.inp", 54, "0"};
const edit restart{"Vorlandeck.inp", 1, "T"};

std::string with_edits(std::string text, const std::vector<edit>& edits, const char* file) {
  std::vector<std::string> lines = split_lines(text);
  for (const edit& e : edits) {
    if (std::string(e.file) != file) continue;
    if (e.line == 0) return e.text;
    lines.at(static_cast<std::size_t>(e.line - 1)) = e.text;
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string set_up(const broken_case& c, const program& p) {
  const std::string dir = scratch_dir(std::string("broken_") + p.name + "_" + c.name);
  const std::string small = std::string(TRACK_SOURCE_DIR) + "/examples/" + p.example + "/";
  std::string restart_text;
  for (const std::string& l : restart_lines(p.split)) restart_text += l + "\n";
  for (const char* name : {"Vorlandeck.inp", "TRAVLOK.INP", "clump.dat", "SleeperForce.txt"})
    write_file(dir + "/" + name, with_edits(read_file(small + name), c.edits, name));
  write_file(dir + "/restart.dat", with_edits(restart_text, c.edits, "restart.dat"));
  // A restart reopens the particle result files, which must exist.
  for (const char* name : {"listing.txt", "sphere_anim.dat", "force_chain.dat", "Coord_OL.dat",
                           "Force_Displacement.dat", "Disp_Max.dat", "Disp_Min.dat"})
    write_file(dir + "/" + name, "");
  return dir;
}

// The end of a run's output, where its last message stands.
std::string tail(const std::string& out) { return out.substr(out.size() > 3000 ? out.size() - 3000 : 0); }

}  // namespace

TEST(BrokenDecks, EachBrokenRecordEndsTheRunNamingItsFileAndRecord) {
  const std::string deck = "Vorlandeck.inp, record ";
  const std::vector<broken_case> cases = {
      // A value that is not a finite number is not read as one; wall counts
      // and points too few for the box.
      {"not_a_number", {{"Vorlandeck.inp", 44, "nan"}}, 64,
       {"input conversion error, unit 55, file Vorlandeck.inp", "record 44: \"nan\" is not a real number"}},
      {"restart_not_a_number", {restart, {"restart.dat", 23, "1 0.10 0.20 0.05 0.020 0 0 inf 0 0 0 0 0 0 1"}}, 64,
       {"input conversion error, unit 99, file restart.dat", "record 23: \"inf\" is not a real number"}},
      {"ten_walls", {{"Vorlandeck.inp", 41, "10 8"}}, 2, {deck + "41", "Nwall = 10"}},
      {"seven_wall_points", {{"Vorlandeck.inp", 41, "11 7"}}, 2, {deck + "41", "NP3 = 7", "split box"}, split_box},
      {"restart_seven_wall_points", {restart, {"restart.dat", 1, "3 3 7"}}, 2,
       {"restart file restart.dat, record 1", "7 wall points", "split box"}, split_box},
      // Pair-list capacities whose storage does not fit a 32-bit count.
      {"maxnb_Wp", {{"Vorlandeck.inp", 38, "40 200 82596"}}, 2, {deck + "38", "maxnb_Wp = 82596"}},
      {"maxnb_Wp_max", {{"Vorlandeck.inp", 38, "40 200 2147483647"}}, 2, {deck + "38", "maxnb_Wp = 2147483647"}},
      {"maxnb_w", {{"Vorlandeck.inp", 38, "40 2147483647 8"}}, 2, {deck + "38", "maxnb_w = 2147483647"}, coupled},
      {"maxnb_w_without_frame", {no_steps_4, no_steps_54, {"Vorlandeck.inp", 38, "40 2147483647 8"}}, 0,
       {"ITIMEfem       0       0"}, load},
      {"maxnb_Wp_restart", {restart, {"Vorlandeck.inp", 38, "40 200 82596"}, {"restart.dat", 1, "26000 26000 8"}}, 2,
       {"restart file restart.dat, record 1", "maxnb_Wp = 82596"}},
      // Cell sizes that cannot bin the bed.
      {"search_factor_negative", {{"Vorlandeck.inp", 39, "-1.0"}}, 2, {deck + "39", "search_factor = -1"}},
      {"search_factor_zero", {{"Vorlandeck.inp", 39, "0.0"}}, 2, {deck + "39", "search_factor = 0"}},
      {"search_factor_huge", {{"Vorlandeck.inp", 39, "1e300"}}, 2, {deck + "39", "search_factor = 1e+300"}},
      {"length_divisor_negative", {{"Vorlandeck.inp", 51, "-1.0 1"}}, 2, {deck + "51", "length_divisor = -1"}},
      {"length_divisor_zero", {{"Vorlandeck.inp", 51, "0.0 1"}}, 2, {deck + "51", "length_divisor = 0"}},
      {"length_divisor_huge", {{"Vorlandeck.inp", 51, "1e300 1"}}, 2,
       {"Vorlandeck.inp, records 39 and 51", "length_divisor 1e+300 = 2.09"}},
      // Step counts.
      {"ncyc_max", {{"Vorlandeck.inp", 54, "2147483647"}}, 2, {deck + "54", "ncyc = 2147483647"}},
      {"ncyc_negative", {{"Vorlandeck.inp", 54, "-1"}}, 2, {deck + "54", "ncyc = -1"}},
      {"stage_time_negative", {{"Vorlandeck.inp", 4, "0.0 -1.0 0.0"}}, 2, {deck + "4", "stage_time = -1"}},
      {"stage_time_huge", {{"Vorlandeck.inp", 4, "0.0 1e300 0.0"}}, 2, {deck + "4", "stage_time = 1e+300"}},
      {"start_step_max", {restart, {"restart.dat", 22, "2147483647 3"}}, 2,
       {"restart file restart.dat, record 5", "start step = 2147483647"}},
      // Magnitudes the model needs positive, restitution coefficients, loads.
      {"rho_zero", {{"Vorlandeck.inp", 32, "0.0 2600.0"}}, 2, {deck + "32", "rho = 0"}},
      {"modulus_negative", {{"Vorlandeck.inp", 33, "-5.0E7 5.0E7 0.25"}}, 2, {deck + "33", "young_modulus = -5e+07"}},
      {"eps_zero", {{"Vorlandeck.inp", 35, "0.0 1.0"}}, 2, {deck + "35", "eps = 0"}},
      {"eps_above_one", {{"Vorlandeck.inp", 35, "1.5 1.0"}}, 2, {deck + "35", "eps = 1.5"}},
      {"impact_velocity_zero", {{"Vorlandeck.inp", 35, "0.5 0.0"}}, 2, {deck + "35", "impact_velocity = 0"}},
      {"box_huge", {{"Vorlandeck.inp", 42, "1e300 2.400 0.500"}}, 2, {deck + "42", "box_lx = 1e+300"}},
      {"box_zero", {{"Vorlandeck.inp", 42, "0.300 0.0 0.500"}}, 2, {deck + "42", "box_ly = 0"}},
      {"box_negative", {{"Vorlandeck.inp", 42, "0.300 2.400 -1.0"}}, 2, {deck + "42", "box_lz = -1"}},
      {"platen_mass_huge", {{"Vorlandeck.inp", 52, "1e300"}}, 2, {deck + "52", "platen_mass = 1e+300"}},
      {"platen_mass_negative", {{"Vorlandeck.inp", 52, "-1.0"}}, 2, {deck + "52", "platen_mass = -1"}},
      {"load_table_huge", {{"SleeperForce.txt", 1, "   0.00006     1e300"}}, 2,
       {"SleeperForce.txt, record 1", "load = 1e+300"}},
      {"load_table_pull", {{"SleeperForce.txt", 3, "   0.00018     -1e30"}}, 2,
       {"SleeperForce.txt, record 3", "load = -1e+30"}},
      {"section_area_negative",
       {{"TRAVLOK.INP", 60, "  1   1   2  49 1.0 -5.430E-03 8.890E-06 2.490E-05 3.120E-07 0.0 0.0"}}, 2,
       {"TRAVLOK.INP, element record 1", "A = -0.00543"}, track},
      {"frame_modulus_negative", {{"TRAVLOK.INP", 134, "1 -2.1E11 8.1E10"}}, 2,
       {"TRAVLOK.INP, material record 1", "E = -2.1e+11"}, track},
      {"support_displacement_huge", {{"TRAVLOK.INP", 108, "   1 1e300"}}, 2,
       {"TRAVLOK.INP, support record 1", "displacement = 1e+300"}, split},
      // Frame counts: node rows and degrees of freedom beyond 32 bits, and
      // counts of more records than the deck holds.
      {"node_count_max", {{"TRAVLOK.INP", 4, "400000000 47 1 3 2 6 3"}}, 2,
       {"TRAVLOK.INP, first count record", "node_count x dofs_per_node"}, coupled},
      {"extra_node_count_max", {{"TRAVLOK.INP", 4, "48 47 1 3 2 6 2147483647"}}, 2,
       {"TRAVLOK.INP, first count record", "node_count + extra_node_count"}, coupled},
      {"element_count_max", {{"TRAVLOK.INP", 4, "48 2147483647 1 3 2 6 3"}}, 24, {"unit 10", "TRAVLOK.INP"}, coupled},
      {"displacement_count_max", {{"TRAVLOK.INP", 6, "2147483647 0 0"}}, 24, {"unit 10", "TRAVLOK.INP"}, coupled},
      {"constraint_count_max", {{"TRAVLOK.INP", 6, "24 0 2147483647"}}, 24, {"unit 10", "TRAVLOK.INP"}, coupled},
      // The split box records frame nodes 20, 24 and 44; loadbox never opens
      // the frame deck.
      {"frame_without_node_44", {{"TRAVLOK.INP", 0, row_frame(43)}}, 2,
       {"TRAVLOK.INP: first count record: 43 nodes give 258 degrees of freedom", "at least 44 nodes"}, split},
      {"frame_never_opened", {no_steps_4, no_steps_54, {"TRAVLOK.INP", 0, row_frame(43)}}, 0,
       {"ITIMEfem       0       0"}, load},
      // Values printed as read, wider than their fields.
      {"isearch_wider_than_its_echo", {{"Vorlandeck.inp", 9, "2147483647"}}, 2, {deck + "9", "isearch = 2147483647", "I8"}},
      {"rns_wider_than_its_echo", {{"Vorlandeck.inp", 34, "1e3"}}, 2, {deck + "34", "rns = 1000", "F8.4"}},
      {"temp_wider_than_its_echo", {{"Vorlandeck.inp", 40, "-1e300"}}, 2, {deck + "40", "temp = -1e+300", "F8.4"}},
      {"restart_value_wider_than_its_snapshot", {restart, {"restart.dat", 23, "1 0.10 0.20 0.05 0.020 0 0 0 0 0 0 0 0 1e300 1"}},
       2, {"restart file restart.dat, sphere record 1", "sphere_aux_c = 1e+300", "F12.2"}},
      // Absurd spheres of clump.dat and of a restart file.
      {"clump_diameter_huge", {{"clump.dat", 2, "     1   0.037500   0.037500   0.037500   1e300"}}, 2,
       {"clump.dat, block 1, member 1 (sphere record 1)", "diameter = 1e+300"}},
      {"clump_diameter_km", {{"clump.dat", 3, "     2   0.025470   0.041072   0.036709   1e3"}}, 2,
       {"clump.dat, block 1, member 2 (sphere record 2)", "diameter = 1000"}},
      {"clump_x_huge", {{"clump.dat", 2, "     1   1e300   0.037500   0.037500   0.042022"}}, 2,
       {"clump.dat, block 1, member 1 (sphere record 1)", "x = 1e+300"}},
      {"restart_diameter_km", {restart, {"restart.dat", 24, "2 0.11 0.20 0.05 1e3 0 0 0 0 0 0 0 0 0 1"}}, 2,
       {"restart file restart.dat, sphere record 2", "diameter = 1000"}},
      {"restart_x_huge", {restart, {"restart.dat", 23, "1 1e300 0.20 0.05 0.020 0 0 0 0 0 0 0 0 0 1"}}, 2,
       {"restart file restart.dat, sphere record 1", "x = 1e+300"}},
      {"restart_velocity_huge", {restart, {"restart.dat", 25, "3 0.20 0.40 0.05 0.030 1e300 0 0 0 0 0 0 0 0 2"}}, 2,
       {"restart file restart.dat, sphere record 3", "vx = 1e+300"}},
      {"restart_no_sphere", {restart, {"restart.dat", 1, "0 3 6"}}, 2,
       {"restart file restart.dat, record 1", "0 spheres in use"}},
      {"restart_negative_spheres", {restart, {"restart.dat", 1, "-1 3 6"}}, 2,
       {"restart file restart.dat, record 1", "-1 spheres in use"}},
      {"restart_pairs_not_grouped", {restart, {"restart.dat", 27, "1 2 3 0 0 0"}, {"restart.dat", 28, "2 1 3 0 0 0"}},
       2, {"restart file restart.dat, sphere-sphere record 2", "first sphere 1 follows"}},
      // Contact records of a restart that name no sphere or wall in use.
      // loadbox's forces run on the lists as read before its first rebuild,
      // so these would be read outside the sphere and wall arrays there.
      {"restart_second_sphere_far", {restart, {"restart.dat", 27, "1 1 999999 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-sphere record 1", "second sphere = 999999"}},
      {"restart_second_sphere_zero", {restart, {"restart.dat", 28, "2 2 0 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-sphere record 2", "second sphere = 0"}},
      {"restart_second_sphere_negative", {restart, {"restart.dat", 27, "1 1 -7 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-sphere record 1", "second sphere = -7"}},
      {"restart_sphere_with_itself", {restart, {"restart.dat", 28, "2 2 2 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-sphere record 2", "second sphere = 2", "not with itself"}},
      // Sphere 4 lies within the capacity of 5 but beyond the 3 in use.
      {"restart_first_sphere_unused", {restart, {"restart.dat", 1, "3 5 6"}, {"restart.dat", 28, "2 4 3 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-sphere record 2", "first sphere = 4", "3 spheres in use"}, track},
      {"restart_split_first_sphere_unused",
       {restart, {"restart.dat", 1, "3 5 8"}, {"restart.dat", 28, "2 4 3 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-sphere record 2", "first sphere = 4", "3 spheres in use"}, split_box},
      {"restart_wall_beyond_Nwall", {restart, {"restart.dat", 30, "1 3 99 0 0 0"}}, 2,
       {"restart file restart.dat, sphere-wall record 1", "wall = 99"}},
      {"restart_negative_pair_count", {restart, {"restart.dat", 26, "-1"}}, 2,
       {"restart file restart.dat, record 7", "n_pair = -1"}},
      {"restart_negative_wall_pair_count", {restart, {"restart.dat", 29, "-1"}}, 2,
       {"restart file restart.dat, record 9", "n_wpair = -1"}},
      // A box of no length, a split level outside the split box, a shear
      // that tears the box from the bed.
      {"box_dx_zero", {{"Vorlandeck.inp", 43, "0.0 0.0"}}, 2, {deck + "43", "box_dx = 0"}},
      {"box_dx_negative", {{"Vorlandeck.inp", 43, "-0.6 0.0"}}, 2, {deck + "43", "box_dx = -0.6"}},
      {"split_level_above_the_top", {{"Vorlandeck.inp", 42, "0.600 0.300 0.120"}}, 2,
       {"Vorlandeck.inp, records 42 and 46 (box_lz = 0.12, box_z0 = 0)", "Z7 = 0.25999999046325684",
        "top Z2 = 0.24"}, split_box},
      {"split_level_below_the_floor", {{"Vorlandeck.inp", 46, "0.0 0.0 0.3"}}, 2,
       {"Vorlandeck.inp, records 42 and 46 (box_lz = 0.95, box_z0 = 0.3)", "Z7 = 0.25999999046325684",
        "floor Z1 = 0.3"}, split_box},
      {"restart_split_level_above_the_top", {restart, {"restart.dat", 9, "         7   0.00000   0.00000   2.50000"}},
       2, {"restart file restart.dat, wall-point records 1, 2, 7 and 8", "Z7 = 2.5", "top Z2 = 1.9"}, split_box},
      {"restart_split_level_below_the_floor", {restart, {"restart.dat", 10, "         8   0.60000   0.00000  -0.50000"}},
       2, {"restart file restart.dat, wall-point records 1, 2, 7 and 8", "Z8 = -0.5", "floor Z1 = 0"}, split_box},
      {"shear_velocity_huge", {{"Vorlandeck.inp", 58, "1e300"}}, 2, {deck + "58", "shear_velocity = 1e+300"}},
      {"shear_velocity_backwards", {no_steps_4, no_steps_54, {"Vorlandeck.inp", 58, "-0.02"}}, 0, {"nstep =       0"}},
      // Odd values that run: a plastic wall, no preparatory stage and no cycle.
      {"plastic_wall", {no_steps_4, no_steps_54, {"Vorlandeck.inp", 47, "0.3 0.0"}}, 0, {"nstep =       0"}},
  };
  for (const broken_case& c : cases)
    for (const auto& [p, bit] : {std::pair{&trackbox, track}, {&splitbox, split}, {&loadbox, load}}) {
      if (!(c.programs & bit)) continue;
      SCOPED_TRACE(std::string(p->name) + " " + c.name);
      const run_result r = run_program(p->exe, set_up(c, *p));
      EXPECT_EQ(r.status, c.status) << tail(r.out);
      for (const std::string& w : c.words)
        EXPECT_NE(r.out.find(w), std::string::npos) << w << "\n" << tail(r.out);
      // A refused input ends the run before its first step.
      if (c.status != 0) {
        EXPECT_EQ(r.out.find("ITIMEfem"), std::string::npos);
      }
    }
}

// Counts that size storage beyond the machine's memory end the run with the
// out-of-memory error, naming the storage and the record that sizes it,
// instead of storage that is granted and ends the process when it is filled.
TEST(BrokenDecks, StorageBeyondMemoryEndsWithTheOutOfMemoryErrorNamingIt) {
  // The smallest of these, 2147483647 wall points, takes 51 GB.
  if (platform::machine_memory() > 48ull << 30)
    GTEST_SKIP() << "this machine's memory holds the storage of the largest 32-bit counts";
  const std::vector<broken_case> cases = {
      {"walls_max", {{"Vorlandeck.inp", 41, "2147483647 8"}}, 41,
       {"the wall arrays of Nwall = 2147483647 walls (Vorlandeck.inp, record 41)"}},
      {"wall_points_max", {{"Vorlandeck.inp", 41, "13 2147483647"}}, 41,
       {"the NP3 = 2147483647 wall points (Vorlandeck.inp, record 41"}, track},
      {"split_wall_points_max", {{"Vorlandeck.inp", 41, "11 2147483647"}}, 41,
       {"the NP3 = 2147483647 wall points (Vorlandeck.inp, record 41"}, split_box},
      {"mxnb_max", {{"Vorlandeck.inp", 38, "2147483647 200 8"}}, 41,
       {"sphere_capacity = 52000 spheres with mxnb = 2147483647 sphere pairs each (Vorlandeck.inp, record 38)"}},
      {"restart_capacity_max", {restart, {"restart.dat", 1, "3 2147483647 8"}}, 41,
       {"sphere_capacity = 2147483647 spheres (the restart file's record 1)"}},
      {"cell_grid_beyond_memory", {{"Vorlandeck.inp", 51, "1e3 1"}}, 41,
       {"the cell grid of ", "(Vorlandeck.inp, records 39 and 51)"}},
      {"clump_member_tiny", {{"clump.dat", 2, "     1   0.037500   0.037500   0.037500   1e-300"}}, 41,
       {"the cell integration of clump 1 (clump.dat, block 1)", "diameter 1e-300 m"}},
  };
  for (const broken_case& c : cases)
    for (const auto& [p, bit] : {std::pair{&trackbox, track}, {&splitbox, split}, {&loadbox, load}}) {
      if (!(c.programs & bit)) continue;
      SCOPED_TRACE(std::string(p->name) + " " + c.name);
      const run_result r = run_program(p->exe, set_up(c, *p));
      EXPECT_EQ(r.status, 41) << tail(r.out);
      EXPECT_NE(r.out.find("insufficient virtual memory"), std::string::npos) << tail(r.out);
      for (const std::string& w : c.words) EXPECT_NE(r.out.find(w), std::string::npos) << w << "\n" << tail(r.out);
    }
}

// The band of a frame whose element joins node 1 to node 20000 needs six
// matrices of 120000 x 120000 reals (115 GB each): the run ends with the
// out-of-memory error, naming the frame deck, instead of an uncaught failure.
TEST(BrokenDecks, BandBeyondMemoryEndsWithTheOutOfMemoryError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports the oversized allocation itself instead of failing it";
#endif
  const broken_case c{"long_band", {{"TRAVLOK.INP", 0, row_frame(20000)}}, 41, {}};
  const run_result r = run_program(TRACKBOX_EXE, set_up(c, trackbox));
  EXPECT_EQ(r.status, 41) << tail(r.out);
  EXPECT_NE(r.out.find("insufficient virtual memory"), std::string::npos);
  EXPECT_NE(r.out.find("band width 120000 from the element end nodes of the frame deck TRAVLOK.INP"), std::string::npos)
      << tail(r.out);
}
