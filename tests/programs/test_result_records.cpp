// The trackbox result records: hand-computed record lines of the 100-step and
// window blocks, the steps at which each block falls due, and the frame
// check of the records of trackbox and splitbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/splitbox/split_records.hpp"
#include "programs/stages/records.hpp"
#include "programs/trackbox/result_records.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;
using testing_support::make_frame;
using testing_support::make_recorded_walls;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

namespace {

struct record_files {
  std::string dir;
  record_files(model& m, const std::string& name) : dir(scratch_dir(name)) {
    const char* names[] = {"FORCE_X.DAT", "FORCE_3.DAT", "FORCE_5.DAT", "shearforce.dat"};
    const int units[] = {68, 70, 71, 73};
    for (int k = 0; k < 4; ++k)
      platform::open_unit(m.io, units[k], dir + "/" + names[k], platform::file_status::unknown);
  }
  std::vector<std::string> lines(model& m, int unit) const {
    const char* name = unit == 68 ? "FORCE_X.DAT" : unit == 70 ? "FORCE_3.DAT"
                     : unit == 71 ? "FORCE_5.DAT" : "shearforce.dat";
    if (platform::unit_is_open(m.io, unit)) platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/" + name));
  }
};

TEST(HundredStepBlock, ShearSumAndThreeEndForces) {
  captured_model cm;
  model& m = cm.m;
  make_recorded_walls(m, 5);
  make_frame(m, 27);
  m.walls.n_walla_contact = 3;
  m.walls.walla_fx(1) = 10.2;
  m.walls.walla_fx(2) = -2.5;
  m.walls.walla_fx(3) = 100.0;
  m.walls.walla_fx(4) = 1000.0;  // beyond the count: not summed
  m.frame.node_end_force(43) = 1.5;
  m.frame.node_end_force(61) = -12.34567;
  m.frame.node_end_force(157) = 1234.56789;
  m.steps.ITIMEfem = 1001;
  record_files files(m, "hundred_step_block");
  write_hundred_step_block(m);
  m.walls.n_walla_contact = 0;  // no pair of wall 3 listed
  m.steps.ITIMEfem = 1101;
  write_hundred_step_block(m);

  const std::vector<std::string> shear = {"    1001         107.7", "    1101           0.0"};
  EXPECT_EQ(files.lines(m, 73), shear);
  const std::vector<std::string> force_x = {
      "    1001        1.5000      -12.3457     1234.5679",
      "    1101        1.5000      -12.3457     1234.5679"};
  EXPECT_EQ(files.lines(m, 68), force_x);
  EXPECT_TRUE(files.lines(m, 70).empty());
  EXPECT_TRUE(files.lines(m, 71).empty());
}

TEST(WindowBlock, RecordedWallRowsInPlaneCoordinatesFirst) {
  captured_model cm;
  model& m = cm.m;
  make_recorded_walls(m, 4);
  wall_set& w = m.walls;
  w.n_walla_contact = 2;
  w.walla_x(1) = 9.0;  // the wall's own coordinate is not written
  w.walla_y(1) = 0.123456;
  w.walla_z(1) = 0.05;
  w.walla_fx(1) = -1.5;
  w.walla_fy(1) = 0.25;
  w.walla_fz(1) = 2.0;
  w.walla_y(2) = 0.3;  // a listed pair out of contact: zero force
  w.walla_z(2) = 0.1;
  w.n_wallb_contact = 1;
  w.wallb_x(1) = 0.2;
  w.wallb_y(1) = 0.7;
  w.wallb_z(1) = 9.0;
  w.wallb_fx(1) = 0.001234;
  w.wallb_fy(1) = -0.5;
  w.wallb_fz(1) = 123.456789;
  m.steps.ITIMEfem = 1401;
  record_files files(m, "window_block");
  write_window_block(m);

  const std::vector<std::string> force3 = {
      "        1401",
      "    0.123456     0.050000    -1.500000     0.250000     2.000000",
      "    0.300000     0.100000     0.000000     0.000000     0.000000"};
  EXPECT_EQ(files.lines(m, 70), force3);
  const std::vector<std::string> force5 = {
      "        1401", "    0.200000     0.700000     0.001234    -0.500000   123.456789"};
  EXPECT_EQ(files.lines(m, 71), force5);
  EXPECT_TRUE(files.lines(m, 68).empty());
  EXPECT_TRUE(files.lines(m, 73).empty());
}

TEST(WindowBlock, NoPairOfWallThreeWritesOnlyTheStep) {
  captured_model cm;
  model& m = cm.m;
  make_recorded_walls(m, 2);
  m.walls.n_walla_contact = 0;
  m.walls.n_wallb_contact = 0;
  m.steps.ITIMEfem = 1501;
  record_files files(m, "window_block_empty");
  write_window_block(m);
  EXPECT_EQ(files.lines(m, 70), std::vector<std::string>{"        1501"});
  EXPECT_EQ(files.lines(m, 71), std::vector<std::string>{"        1501"});
}

std::vector<int> due_steps(model& m, int T0, bool window, int last) {
  std::vector<int> steps;
  for (int it = 1; it <= last; ++it) {
    m.steps.ITIMEfem = it;
    if (window ? window_block_due(m, T0) : hundred_step_block_due(m, T0)) steps.push_back(it);
  }
  return steps;
}

TEST(ResultSchedules, HundredStepBlockFromTheLastPreparatoryStep) {
  struct row {
    int T0;
    std::vector<int> steps;
  };
  const row rows[] = {{1000, {1001, 1101, 1201}},
                      {1001, {1001, 1101, 1201}},
                      {1002, {1101, 1201}},
                      {0, {1, 101, 201, 301, 401, 501, 601, 701, 801, 901, 1001, 1101, 1201}}};
  for (const row& r : rows) {
    captured_model cm;
    EXPECT_EQ(due_steps(cm.m, r.T0, false, 1250), r.steps) << "T0 = " << r.T0;
  }
}

// One load cycle of 0.36 s: dtdem = 0.36f / 400 gives 400 steps from the
// single-precision 0.36 (399 from the double 0.36). The window covers
// T0 + NLoad < it <= T0 + 2 NLoad + 1.
TEST(ResultSchedules, WindowCoversTheSecondLoadCycleAndTheStepAfter) {
  struct row {
    int T0;
    std::vector<int> steps;
  };
  const row rows[] = {
      // last step T0 + 2 NLoad + 1 = 1801 is included
      {1000, {1401, 1501, 1601, 1701, 1801}},
      // first step after the cycle's start, 1401 = T0 + NLoad, is excluded
      {1001, {1501, 1601, 1701, 1801}},
      {1002, {1501, 1601, 1701, 1801}},
      // last step 1800 leaves 0: the block ends at 1701
      {999, {1401, 1501, 1601, 1701}},
  };
  for (const row& r : rows) {
    captured_model cm;
    cm.m.params.dtdem = 0.0009000000357627869;
    cm.m.steps.cycle_steps = 1;  // the window forms its own cycle length
    EXPECT_EQ(window_cycle_steps(cm.m), 400);
    EXPECT_EQ(due_steps(cm.m, r.T0, true, 3000), r.steps) << "T0 = " << r.T0;
  }
}

// Each program refuses a frame without the nodes its records follow, at
// set-up and again in its 100-step block before writing anything: trackbox
// node 27 (degree of freedom 157), splitbox node 44 (261).
TEST(ResultRecords, FrameTooSmallForTheFollowedNodesIsRejected) {
  struct program_records {
    const char* program;
    void (&check)(model&);
    void (&block)(model&);
    int needed_nodes;
    std::vector<int> too_small;
  };
  const program_records rows[] = {
      {"trackbox", check_frame_for_result_records, write_hundred_step_block, 27, {26, 1}},
      {"splitbox", check_frame_for_splitbox_records, write_splitbox_hundred_step_block, 44, {43, 27, 1}}};
  for (const program_records& p : rows) {
    SCOPED_TRACE(p.program);
    for (int nodes : p.too_small) {
      captured_model cm;
      model& m = cm.m;
      make_frame(m, nodes);
      make_recorded_walls(m, 1);
      try {
        p.check(m);
        FAIL() << "a frame of " << nodes << " nodes was accepted";
      } catch (const platform::run_ended& e) {
        EXPECT_EQ(e.status, 2);
        const std::string text = e.message + cm.console_text();
        EXPECT_NE(text.find("TRAVLOK.INP"), std::string::npos) << text;
        EXPECT_NE(text.find(" " + std::to_string(6 * nodes) + " degrees of freedom"), std::string::npos) << text;
        EXPECT_NE(text.find("at least " + std::to_string(p.needed_nodes) + " nodes"), std::string::npos) << text;
      }
      record_files files(m, "result_records_small_frame");
      m.steps.ITIMEfem = 1001;
      EXPECT_THROW(p.block(m), platform::run_ended);
      EXPECT_TRUE(files.lines(m, 73).empty());
      EXPECT_TRUE(files.lines(m, 68).empty());
    }
    captured_model cm;
    make_frame(cm.m, p.needed_nodes);
    EXPECT_NO_THROW(p.check(cm.m));
  }
}

}  // namespace
