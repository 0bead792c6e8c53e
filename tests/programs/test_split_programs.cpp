// splitbox and loadbox from start-up to the end of their time loops, on the
// small split-box case with soft spheres and short preparatory stages
// (dtdem about 1e-3 s: stages of 19 steps, T0 = 57, load cycles of 352
// steps, nstep = 761).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "programs/loadbox/loadbox.hpp"
#include "programs/splitbox/splitbox.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

const std::string source = TRACK_SOURCE_DIR;

// The deck with the values of record k (one record per line) replaced.
std::string with_record(const std::string& deck, int k, const std::string& values) {
  std::vector<std::string> lines = split_lines(deck);
  lines.at(static_cast<std::size_t>(k - 1)) = values;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

const std::string split_deck =
    with_record(read_file(source + "/tests/programs/regression/split/Vorlandeck.inp"), 4, "0.0 0.02 0.0");

// A run directory with the small split case; the frame deck only when asked.
std::string case_dir(const std::string& name, const std::string& deck, bool frame) {
  const std::string dir = scratch_dir(name);
  const std::string small = source + "/examples/small_split/";
  for (const char* f : {"clump.dat", "SleeperForce.txt"}) write_file(dir + "/" + f, read_file(small + f));
  if (frame) write_file(dir + "/TRAVLOK.INP", read_file(small + "TRAVLOK.INP"));
  write_file(dir + "/Vorlandeck.inp", deck);
  return dir;
}

std::vector<std::string> lines_of(const std::string& dir, const std::string& name) {
  return split_lines(read_file(dir + "/" + name));
}

std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0) out.push_back(l);
  return out;
}

std::string first_field(const std::string& line) {
  std::istringstream s(line);
  std::string f;
  s >> f;
  return f;
}

// The frame record of a snapshot header: step, particles, cylinders, 0.
std::vector<std::int64_t> header_counts(const std::string& dir, const std::string& name) {
  const std::vector<std::string> lines = lines_of(dir, name);
  std::istringstream s(lines.at(4));
  std::vector<std::int64_t> v;
  std::int64_t x;
  while (s >> x) v.push_back(x);
  return v;
}

TEST(SplitboxSetup, FreshStartGridCoversTheSplitBoxUpToTwiceItsHeight) {
  const std::string dir = case_dir("splitbox_setup_grid", split_deck, true);
  captured_model cm;
  model& m = cm.m;
  in_directory here(dir);
  splitbox_setup(m);
  EXPECT_EQ(m.box, box_kind::split);
  const cell_grid& g = m.grid;
  // The small bed lies inside the box, x in [0, 0.6] and y in [0, 0.3], above
  // the floor: the preset corners stand, and the top is 2 box_lz = 1.9 m.
  EXPECT_EQ(g.grid_x0, static_cast<double>(-0.1f));
  EXPECT_EQ(g.grid_y0, static_cast<double>(-0.1f));
  EXPECT_EQ(g.grid_z0, static_cast<double>(-0.1f));
  EXPECT_EQ(g.grid_x1, static_cast<double>(1.2f));
  EXPECT_EQ(g.grid_y1, static_cast<double>(0.4f));
  EXPECT_EQ(g.grid_z1, 1.9);
  EXPECT_EQ(g.grid_nz, static_cast<std::int32_t>((1.9 - g.grid_z0) / g.cell_size) + 1);
  EXPECT_EQ(g.cell_count.size3(), g.grid_nz);

  const std::string out = cm.console_text();
  EXPECT_NE(out.find(" Output File Name\n"), std::string::npos);
  EXPECT_NE(out.find(" Bandwidth = "), std::string::npos);
}

// A frame of two nodes has no node 44: splitbox refuses it right after the
// frame set-up, before the particle deck is read.
TEST(SplitboxSetup, FrameWithoutNode44IsRefusedNamingTheDeck) {
  const std::string dir = case_dir("splitbox_small_frame", split_deck, false);
  write_file(dir + "/TRAVLOK.INP",
             "TRAVLOK frame deck\none beam\ncounts\n2 1 1 3 2 6 1\nsupports loads constraints\n0 0 0\n"
             "nodes\n1 0.0 0.0 0.1\n2 0.1 0.0 0.1\n3 0.0 0.0 1.1\nelements\n"
             "1 1 2 3 1.0 5.43E-3 8.89E-6 2.49E-5 3.12E-7 0.0 0.0\nsupports\nloads\nmaterials\n"
             "1 2.1E11 8.1E10\n");
  const run_result r = run_program(SPLITBOX_EXE, dir);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("TRAVLOK.INP"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 12 degrees of freedom"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("at least 44 nodes"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists(dir + "/listing.txt"));
  EXPECT_EQ(read_file(dir + "/shearforce.dat"), "");
}

// The first pass is step T0 = 57; lists are first rebuilt at the first step
// from T0 on that leaves 1 when divided by isearch = 10, that is step 61.
TEST(LoadboxLoop, FirstPassAtT0AndFirstRebuildAtTheFirstSearchStep) {
  const std::string dir = case_dir("loadbox_first_rebuild", with_record(split_deck, 9, "10"), false);
  captured_model cm;
  model& m = cm.m;
  in_directory here(dir);
  const phase_lengths ph = loadbox_setup(m);
  ASSERT_EQ(preparatory_end(ph), 57);
  EXPECT_EQ(m.beams.n_beam_elem, 0);
  EXPECT_EQ(m.beams.n_beam_draw, 0);
  auto binned = [&] {
    for (std::int32_t i = 1; i <= m.spheres.np; ++i)
      if (m.grid.sphere_cell_ix(i) != 0) return true;
    return false;
  };
  for (m.steps.ITIMEfem = 57; m.steps.ITIMEfem <= 61; ++m.steps.ITIMEfem) {
    ASSERT_FALSE(binned()) << "before step " << m.steps.ITIMEfem;
    loadbox_step(m, ph);
    EXPECT_EQ(m.loads.n_load_rec, 0);
  }
  EXPECT_TRUE(binned());
  const std::vector<std::string> steps = lines_starting(split_lines(cm.console_text()), "ITIMEfem");
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "ITIMEfem      57     761");
}

TEST(LoadboxRun, RecordsShearSumsAndWallRowsOnlyAndLeavesTheFrameFilesEmpty) {
  const std::string dir = case_dir("loadbox_run", split_deck, false);
  const run_result r = run_program(LOADBOX_EXE, dir);
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);

  const std::vector<std::string> out = split_lines(r.out);
  const std::vector<std::string> steps = lines_starting(out, "ITIMEfem");
  ASSERT_EQ(steps.size(), 761u - 57u + 1u);
  EXPECT_EQ(steps.front(), "ITIMEfem      57     761");
  EXPECT_EQ(steps.back(), "ITIMEfem     761     761");
  for (const char* frame_line : {" Output File Name", " Bandwidth = ", " *** FORWARD ELIMINATION ***"})
    EXPECT_EQ(r.out.find(frame_line), std::string::npos) << frame_line;

  // From step 101 every 100 steps; the wall rows in the second cycle
  // (409 < it <= 762).
  std::vector<std::string> shear_steps;
  for (const std::string& l : lines_of(dir, "shearforce.dat")) shear_steps.push_back(first_field(l));
  EXPECT_EQ(shear_steps, (std::vector<std::string>{"101", "201", "301", "401", "501", "601", "701"}));
  for (const char* name : {"FORCE_3.DAT", "FORCE_5.DAT"}) {
    std::vector<std::string> blocks;
    for (const std::string& l : lines_of(dir, name))
      if (l.size() == 12) blocks.push_back(first_field(l));
    EXPECT_EQ(blocks, (std::vector<std::string>{"501", "601", "701"})) << name;
  }
  for (const char* name : {"DIS_X.DAT", "DIS_Z.DAT", "FORCE_X.DAT", "FORCE_Z.DAT"})
    EXPECT_EQ(read_file(dir + "/" + name), "") << name;

  // Snapshot headers list no cylinders.
  for (const char* name : {"sphere_anim.dat", "Wall_Animation_3D.dat"}) {
    const std::vector<std::int64_t> h = header_counts(dir, name);
    ASSERT_EQ(h.size(), 4u) << name;
    EXPECT_EQ(h[2], 0) << name;
    EXPECT_EQ(read_file(dir + "/" + name).find("cylinder"), std::string::npos) << name;
  }
}

// nstep = T0 + ncyc cycles: no cycle gives one pass (a negative count,
// which would give none, is refused with the deck); the frame deck, even one no reader could take, is never opened. With the
// load table, the one pass at T0 writes the first Force_rail.dat record, at
// time 0 of the load cycles.
TEST(LoadboxRun, PassesFromT0ToTheLastStepWhateverTheFrameDeck) {
  struct row {
    const char* ncyc;
    std::size_t passes;
  };
  for (const row& c : {row{"0", 1}}) {
    SCOPED_TRACE(std::string("ncyc ") + c.ncyc);
    const std::string deck = with_record(with_record(split_deck, 54, c.ncyc), 57, "3");
    const std::string dir = case_dir(std::string("loadbox_passes_") + c.ncyc, deck, false);
    write_file(dir + "/TRAVLOK.INP", "not a frame deck\n");
    const run_result r = run_program(LOADBOX_EXE, dir);
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    const std::vector<std::string> out = split_lines(r.out);
    const std::vector<std::string> steps = lines_starting(out, "ITIMEfem");
    ASSERT_EQ(steps.size(), c.passes);
    const std::vector<std::string> rail = lines_of(dir, "Force_rail.dat");
    ASSERT_EQ(rail.size(), c.passes);
    if (c.passes == 1) {
      EXPECT_EQ(steps[0], "ITIMEfem      57      57");
      EXPECT_EQ(rail[0].substr(0, 15), "        0.00000");
    }
    // The set-up output is complete: banner, echo, first snapshots, the
    // load table's echo.
    EXPECT_EQ(out.at(0), " ********    PROGRAM TRAVLOK      ********");
    EXPECT_EQ(out.at(4), " Data File Name ");
    EXPECT_EQ(lines_starting(out, "         6001").size(), 1u);
    EXPECT_EQ(header_counts(dir, "sphere_anim.dat").at(1), 1928);
    EXPECT_FALSE(lines_of(dir, "listing.txt").empty());
    EXPECT_EQ(read_file(dir + "/shearforce.dat"), "");
  }
}

TEST(LoadboxRun, MissingLoadTableEndsTheRunAtEndOfFile) {
  const std::string dir = case_dir("loadbox_no_load_table", split_deck, false);
  std::remove((dir + "/SleeperForce.txt").c_str());
  const run_result r = run_program(LOADBOX_EXE, dir);
  EXPECT_EQ(r.status, 24) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_NE(r.out.find("SleeperForce.txt"), std::string::npos);
}

}  // namespace
