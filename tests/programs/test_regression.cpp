// End-to-end regression: trackbox runs the small example bed with soft
// spheres (dtdem about 1e-3 s, so two load cycles take 761 steps) and every
// result file and the console must match the committed baseline digit for
// digit. Frame steps, the 100-step and window blocks, the snapshots and the
// sphere dumps all occur in this run.
#include <gtest/gtest.h>

#include <string>

#include "support/regression.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

const std::string case_dir = std::string(TRACK_SOURCE_DIR) + "/tests/programs/regression";

}  // namespace

TEST(Regression, SmallBedRunMatchesTheBaselineDigitForDigit) {
  const std::string dir = scratch_dir("regression_run");
  const std::string small = std::string(TRACK_SOURCE_DIR) + "/examples/small/";
  for (const char* name : {"clump.dat", "TRAVLOK.INP", "SleeperForce.txt"})
    write_file(dir + "/" + name, read_file(small + name));
  write_file(dir + "/Vorlandeck.inp", read_file(case_dir + "/Vorlandeck.inp"));

  expect_run_matches_baseline(TRACKBOX_EXE, dir, case_dir + "/baseline.txt");
}
