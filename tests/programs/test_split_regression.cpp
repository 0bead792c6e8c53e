// End-to-end regressions of splitbox and loadbox on the small split-box case
// with soft spheres (dtdem about 1e-3 s: stages of 195 steps, load cycles of
// 352, two cycles, 1289 steps; loadbox makes the 705 passes from step 585),
// the upper box sheared at 0.02 m/s under a triangle load of up to 1.5 kN.
// Every result file and the console must match the committed baseline digit
// for digit; the 100-step and window blocks, frame steps and snapshots all
// occur in these runs.
#include <gtest/gtest.h>

#include <string>

#include "support/regression.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

const std::string case_dir = std::string(TRACK_SOURCE_DIR) + "/tests/programs/regression/split";

std::string run_dir(const std::string& name, bool frame) {
  const std::string dir = scratch_dir(name);
  const std::string small = std::string(TRACK_SOURCE_DIR) + "/examples/small_split/";
  for (const char* f : {"clump.dat", "SleeperForce.txt"}) write_file(dir + "/" + f, read_file(small + f));
  if (frame) write_file(dir + "/TRAVLOK.INP", read_file(small + "TRAVLOK.INP"));
  write_file(dir + "/Vorlandeck.inp", read_file(case_dir + "/Vorlandeck.inp"));
  return dir;
}

}  // namespace

TEST(Regression, SmallSplitBoxRunOfSplitboxMatchesTheBaselineDigitForDigit) {
  expect_run_matches_baseline(SPLITBOX_EXE, run_dir("regression_splitbox", true),
                              case_dir + "/splitbox_baseline.txt");
}

TEST(Regression, SmallSplitBoxRunOfLoadboxMatchesTheBaselineDigitForDigit) {
  expect_run_matches_baseline(LOADBOX_EXE, run_dir("regression_loadbox", false),
                              case_dir + "/loadbox_baseline.txt");
}
