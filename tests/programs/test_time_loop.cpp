// The time loop shared by the three programs: one pass for every step from
// its first step (1, or the last preparatory step in loadbox) up to nstep as
// it stands at loop entry, none when nstep lies below the first step, and a
// last step of the largest 32-bit count ends the loop without counting past
// it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "programs/stages/stages.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;
using testing_support::split_lines;

namespace {

// Each pass writes its step number and moves the step total, which the loop
// must not follow.
void numbered_pass(model& m, const phase_lengths&) {
  platform::write_free(m.io, platform::console, {m.steps.ITIMEfem});
  m.steps.nstep = 2147483647;
}

TEST(TimeLoop, PassesFromTheFirstStepToTheTotalFixedAtEntry) {
  struct row {
    std::int32_t first, nstep;
    std::vector<std::int64_t> passes;
  };
  const row rows[] = {
      {57, 56, {}},
      {57, 57, {57}},
      {57, 59, {57, 58, 59}},
      {1, 0, {}},
      {1, 2, {1, 2}},
      {2147483646, 2147483647, {2147483646, 2147483647}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("first " + std::to_string(r.first) + ", nstep " + std::to_string(r.nstep));
    captured_model c;
    c.m.steps.nstep = r.nstep;
    run_time_loop(c.m, r.first, phase_lengths{}, numbered_pass);
    std::vector<std::int64_t> seen;
    for (const std::string& line : split_lines(c.console_text())) seen.push_back(std::stoll(line));
    EXPECT_EQ(seen, r.passes);
  }
}

}  // namespace
