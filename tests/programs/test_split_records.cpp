// The split-box result records: hand-computed lines of the splitbox 100-step
// block (the shear sums of walls 7 and 9, the x and z histories of nodes 20,
// 24 and 44), the order of its five records, and the window block of walls 7
// and 9.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "programs/splitbox/split_records.hpp"
#include "programs/stages/records.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;
using testing_support::make_frame;
using testing_support::make_recorded_walls;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;

namespace {

const int units[] = {73, 66, 68, 67, 69, 70, 71};
const char* const names[] = {"shearforce.dat", "DIS_X.DAT",   "FORCE_X.DAT", "DIS_Z.DAT",
                             "FORCE_Z.DAT",    "FORCE_3.DAT", "FORCE_5.DAT"};

struct record_files {
  std::string dir;
  // Opens the seven record files, all but the unit `closed`.
  record_files(model& m, const std::string& name, int closed = 0) : dir(scratch_dir(name)) {
    for (int k = 0; k < 7; ++k)
      if (units[k] != closed)
        platform::open_unit(m.io, units[k], dir + "/" + names[k], platform::file_status::unknown);
  }
  std::vector<std::string> lines(model& m, int unit) const {
    int k = 0;
    while (units[k] != unit) ++k;
    if (!platform::unit_is_open(m.io, unit)) return {};
    platform::close_unit(m.io, unit);
    return split_lines(read_file(dir + "/" + names[k]));
  }
};

// A step with 3 listed pairs of wall 7 (one beyond the count), wall 9 without
// any pair, and frame values at nodes 20, 24 and 44.
void fill_step(model& m) {
  wall_set& w = m.walls;
  w.n_walla_contact = 3;
  w.walla_fx(1) = 10.26;
  w.walla_fx(2) = -2.5;
  w.walla_fx(3) = 0.0;       // listed, out of contact
  w.walla_fx(4) = 1000.0;    // beyond the count: not summed
  w.n_wallb_contact = 0;
  w.wallb_fx(1) = 55.0;      // not listed in this step
  frame_model& f = m.frame;
  f.new_displacement(115) = 0.004;  // 4 mm along x at node 20
  f.new_displacement(139) = -0.06;
  f.new_displacement(259) = 1.26;
  f.new_displacement(117) = 0.0004;
  f.new_displacement(141) = 12.34;
  f.new_displacement(261) = 0.05;
  f.node_end_force(115) = 1234.56;
  f.node_end_force(139) = -0.96;
  f.node_end_force(259) = 7.0;
  f.node_end_force(117) = -98765.43;
  f.node_end_force(141) = 0.26;
  f.node_end_force(261) = 3.15;
  // Neighbouring degrees of freedom that must not be printed.
  f.new_displacement(116) = f.new_displacement(118) = f.node_end_force(116) = 99.0;
  m.steps.ITIMEfem = 1201;
}

TEST(SplitboxHundredStepBlock, ShearSumsAndNodeHistoriesOfNodes20_24_44) {
  captured_model cm;
  model& m = cm.m;
  make_recorded_walls(m, 5);
  make_frame(m, 44);
  fill_step(m);
  record_files files(m, "split_hundred_step_block");
  write_splitbox_hundred_step_block(m);

  // 10.26 - 2.5 + 0 = 7.76 N on wall 7; wall 9 has no pair: 0.0. F12.1 shows
  // the 4 mm displacement in metres as 0.0.
  EXPECT_EQ(files.lines(m, 73), std::vector<std::string>{"    1201           7.8           0.0"});
  EXPECT_EQ(files.lines(m, 66), std::vector<std::string>{"    1201           0.0          -0.1           1.3"});
  EXPECT_EQ(files.lines(m, 68), std::vector<std::string>{"    1201        1234.6          -1.0           7.0"});
  EXPECT_EQ(files.lines(m, 67), std::vector<std::string>{"    1201           0.0          12.3           0.1"});
  EXPECT_EQ(files.lines(m, 69), std::vector<std::string>{"    1201      -98765.4           0.3           3.1"});
  EXPECT_TRUE(files.lines(m, 70).empty());
  EXPECT_TRUE(files.lines(m, 71).empty());
}

// The five records go to units 73, 66, 68, 67 and 69 in this order: with one
// of them not open, the block stops there, having written every record
// before it and none after.
TEST(SplitboxHundredStepBlock, FiveRecordsInTheOrder73_66_68_67_69) {
  const std::vector<int> order = {73, 66, 68, 67, 69};
  for (std::size_t missing = 0; missing < order.size(); ++missing) {
    SCOPED_TRACE("unit " + std::to_string(order[missing]) + " closed");
    captured_model cm;
    model& m = cm.m;
    make_recorded_walls(m, 5);
    make_frame(m, 44);
    fill_step(m);
    record_files files(m, "split_block_order", order[missing]);
    EXPECT_THROW(write_splitbox_hundred_step_block(m), std::logic_error);
    for (std::size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(files.lines(m, order[k]).size(), k < missing ? 1u : 0u) << "unit " << order[k];
  }
}

// Walls 7 and 9 are planes of constant x: wall 7's rows give the contact
// point's y and z, wall 9's its x and y, each with the three forces.
TEST(SplitboxWindowBlock, WallSevenAndNineRowsAndAStepWithoutPairs) {
  captured_model cm;
  model& m = cm.m;
  make_recorded_walls(m, 3);
  wall_set& w = m.walls;
  w.n_walla_contact = 0;  // no pair of wall 7 listed
  w.n_wallb_contact = 2;
  w.wallb_x(1) = 1.2;
  w.wallb_y(1) = 0.2;
  w.wallb_z(1) = 0.3;  // not written
  w.wallb_fx(1) = -4.5;
  w.wallb_fy(1) = 0.125;
  w.wallb_fz(1) = 1.0;
  w.wallb_x(2) = 1.2;  // listed, out of contact
  w.wallb_y(2) = 0.05;
  m.steps.ITIMEfem = 1301;
  record_files files(m, "split_window_block");
  write_window_block(m);
  EXPECT_EQ(files.lines(m, 70), std::vector<std::string>{"        1301"});
  const std::vector<std::string> force5 = {
      "        1301",
      "    1.200000     0.200000    -4.500000     0.125000     1.000000",
      "    1.200000     0.050000     0.000000     0.000000     0.000000"};
  EXPECT_EQ(files.lines(m, 71), force5);
  for (int u : {73, 66, 67, 68, 69}) EXPECT_TRUE(files.lines(m, u).empty()) << "unit " << u;
}

}  // namespace
