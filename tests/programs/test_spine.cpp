// The trackbox program from start-up to the end of its time loop, run as a
// program in a scratch directory on the bed and frame of the small example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

using namespace testing_support;

namespace {

// Linear contacts, dtdem = 0.000101066 s: three preparatory stages of
// trunc(0.0005 / dtdem) = 4 steps each, one load cycle of
// trunc(0.36 / dtdem) = 3562 steps, no cycles: nstep = 12.
std::string particle_deck(const std::string& stage_time, const std::string& nwall) {
  return "F\n'cubic'\n999\n0.0 " + stage_time +
         " 0.0\n0.25\n'x'\n10\n0\n20\n50\n100\n8\n0\n"
         "'restart.dat'\n'listing.txt'\n'x'\n'x'\n'anim.dat'\n'chain.dat'\n"
         "'x'\n'x'\n'x'\n'x'\n'x'\n"
         "0 0\n1.0 2.0\n0.0\n1000.0 0.0\n0.0 0.0\n2.0 0.0\n3.0 0.0\n1000.0 2000.0\n"
         "1.0e6 2.0e6 0.3\n0.5\n0.5 1.0\n0.2\n0.1 0.5 0.5\n40 200 8\n2.0\n1.25\n" +
         nwall +
         "\n0.3 0.6 0.4\n0.05 0.0\n5.0\n99.0\n0.0 0.0 0.0\n0.3 0.8\n0.4 0.7\n1.0 1.0\n"
         "0.0 0.0 -9.8\n1.0 0\n100.0\n5000.0 1000.0\n0\n0.0 0.0\n1\n1\n0.001\n";
}

// The bed, frame and load table of the small example case.
void copy_example_files(const std::string& dir, bool with_frame) {
  const std::string small = std::string(TRACK_SOURCE_DIR) + "/examples/small/";
  for (const char* name : {"clump.dat", "SleeperForce.txt"})
    write_file(dir + "/" + name, read_file(small + name));
  if (with_frame) write_file(dir + "/TRAVLOK.INP", read_file(small + "TRAVLOK.INP"));
}

std::string run_dir(const std::string& name, const std::string& deck, bool with_frame = true) {
  const std::string dir = scratch_dir(name);
  write_file(dir + "/Vorlandeck.inp", deck);
  copy_example_files(dir, with_frame);
  return dir;
}

// Index of the first line equal to text at or after from, or npos.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& text,
                      std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k)
    if (lines[k] == text) return k;
  return std::string::npos;
}

}  // namespace

TEST(TrackboxSpine, RunsFromBannerThroughTheTimeLoop) {
  const std::string dir = run_dir("spine_run", particle_deck("0.0005", "13 6"));
  const run_result r = run_program(TRACKBOX_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto lines = split_lines(r.out);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], " ********    PROGRAM TRAVLOK      ********");
  EXPECT_EQ(lines[1], " *      3-D   FRAME ANALYSIS BY FEM      *");
  EXPECT_EQ(lines[2], " *   discrete elements with a beam frame *");
  EXPECT_EQ(lines[3], " *****************************************");
  EXPECT_EQ(lines[4], " Data File Name ");
  EXPECT_EQ(lines[5], " Output File Name");

  // The echo shows the step count of the run, then the phase lengths.
  const std::size_t echo = find_line(lines, "          final number of steps         (I)   nstep =      12");
  ASSERT_NE(echo, std::string::npos) << r.out;
  const std::size_t phases =
      find_line(lines, "     NGrowth:       0          NLoad:    3562          NShear:      12", echo);
  ASSERT_NE(phases, std::string::npos) << r.out;
  EXPECT_EQ(lines[phases + 1], "");
  EXPECT_EQ(lines[phases + 2], "     Nstep      it          Fx          Fy          Fz          Gap");

  // One step line per particle step, each with the current nstep.
  std::size_t at = phases + 3;
  for (int step = 1; step <= 12; ++step) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "ITIMEfem%8d%8d", step, 12);
    at = find_line(lines, expected, at);
    ASSERT_NE(at, std::string::npos) << "step " << step << "\n" << r.out;
  }
  EXPECT_EQ(find_line(lines, "ITIMEfem      13      12"), std::string::npos);

  for (const char* name : {"DIS_X.DAT", "DIS_Z.DAT", "FORCE_X.DAT", "FORCE_Z.DAT", "FORCE_3.DAT",
                           "FORCE_5.DAT", "coordlocl.dat", "shearforce.dat", "listing.txt",
                           "anim.dat", "Wall_Animation_3D.dat", "Disp_Min.dat"})
    EXPECT_TRUE(file_exists(dir + "/" + name)) << name;
  // The column header, then the banner of the stable phase at step 1.
  EXPECT_EQ(read_file(dir + "/Coord_OL.dat"), "    it     x(mm)    MeanOL (mm)   MeanCN \n \tSTABLE:\n");
  EXPECT_NE(read_file(dir + "/listing.txt").find("nstep =      12"), std::string::npos);
}

// A zero stage length and no load cycles leave nstep = 0: no step runs, and
// the program still ends normally with its files open and written.
TEST(TrackboxSpine, NoStepRunsWhenTheStepCountIsZero) {
  const std::string dir = run_dir("spine_nstep0", particle_deck("0.0", "13 6"));
  const run_result r = run_program(TRACKBOX_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("ITIMEfem"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("     NGrowth:       0          NLoad:    3562          NShear:       0"),
            std::string::npos)
      << r.out;
  // The first snapshots are written before the time loop.
  EXPECT_EQ(read_file(dir + "/chain.dat").rfind(" 3DF:\n            0", 0), 0u);
}

TEST(TrackboxSpine, MissingFrameDeckEndsTheRunAtItsOpening) {
  const std::string dir = run_dir("spine_no_frame", particle_deck("0.0005", "13 6"), false);
  const run_result r = run_program(TRACKBOX_EXE, dir);
  EXPECT_EQ(r.status, 29) << r.out;
  EXPECT_NE(r.out.find("file not found, unit 10, file TRAVLOK.INP"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Output File Name"), std::string::npos);
  EXPECT_TRUE(file_exists(dir + "/shearforce.dat"));  // opened before the frame deck
}

TEST(TrackboxSpine, RefusedParticleDeckEndsWithANamedLine) {
  const std::string dir = run_dir("spine_bad_deck", particle_deck("0.0005", "5 6"));
  const run_result r = run_program(TRACKBOX_EXE, dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Vorlandeck.inp, record 41: Nwall = 5"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ITIMEfem"), std::string::npos);
}

// A restart: the bed comes from a restart file whose tag column numbers the
// clumps (here the clumps of the small example at rest), the result files
// must exist already, and the run ends ncyc load cycles after the larger of
// the file's start step (20) and the end of the preparatory stages (12).
TEST(TrackboxSpine, RestartPrintsTheMeanMassAndTheRestartStepTotals) {
  std::string deck = particle_deck("0.0005", "13 6");
  deck[0] = 'T';
  const std::string dir = run_dir("spine_restart", deck);
  for (const char* name : {"listing.txt", "anim.dat", "chain.dat", "Coord_OL.dat", "Force_Displacement.dat",
                           "Disp_Max.dat", "Disp_Min.dat"})
    write_file(dir + "/" + name, "old content\n");

  // Spheres of clump.dat with their clump numbers as tags.
  std::istringstream clumps(read_file(std::string(TRACK_SOURCE_DIR) + "/examples/small/clump.dat"));
  std::ostringstream spheres;
  spheres.precision(17);
  int count = 0;
  double mass_sum = 0.0;
  const double pi = 3.1415927410125732, rho = 1000.0;
  for (int icl = 1; icl <= 747; ++icl) {
    int n = 0;
    clumps >> n;
    for (int k = 0; k < n; ++k) {
      int index;
      double x, y, z, d;
      clumps >> index >> x >> y >> z >> d;
      spheres << ++count << " " << x << " " << y << " " << z << " " << d << " 0 0 0 0 0 0 0 0 0 " << icl << "\n";
      const double r = 0.5 * d;
      mass_sum += 4 * rho / 3 * pi * (r * r * r);
    }
  }
  std::string file = std::to_string(count) + " " + std::to_string(count) + " 6\n0 0 0 0\n";
  const char* const points[] = {"         1   0.00000   0.00000   0.00000", "         2   0.05000   0.60000   0.80000",
                                "         3   0.00000   0.00000   0.80000", "         4   0.05000   0.60000   0.80000",
                                "         5   0.00000   0.00000   0.40000", "         6   0.05000   0.00000   0.00000"};
  for (const char* p : points) file += std::string(p) + "\n";
  for (int w = 1; w <= 13; ++w) file += std::to_string(w) + std::string(9, ' ') + "   0.00000   0.00000   0.00000\n";
  file += "20 " + std::to_string(count) + "\n" + spheres.str() + "0\n0\n";
  write_file(dir + "/restart.dat", file);

  const run_result r = run_program(TRACKBOX_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 4000);
  const std::string massmean = platform::format_free({"massmean:", mass_sum / count})[0];
  EXPECT_NE(r.out.find(massmean + "\n"), std::string::npos) << massmean;
  EXPECT_NE(r.out.find("starting number of steps      (I)   istep =      20"), std::string::npos);
  EXPECT_NE(r.out.find("final number of steps         (I)   nstep =      20"), std::string::npos);
  EXPECT_NE(r.out.find("ITIMEfem      20      20"), std::string::npos);
  EXPECT_EQ(r.out.find("ITIMEfem      21"), std::string::npos);
  // Result files opened with status old are written again from the start.
  EXPECT_EQ(read_file(dir + "/Disp_Max.dat").rfind(" ", 0), 0u);
  EXPECT_EQ(read_file(dir + "/Disp_Max.dat").find("old content"), std::string::npos);
}
