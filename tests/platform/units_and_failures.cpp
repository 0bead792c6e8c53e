// File statuses on opening, and the ways a run ends: fatal errors by number,
// rejected input, failures, pauses, stops and the normal end.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/arrays.hpp"
#include "platform/io.hpp"
#include "support/test_support.hpp"

using platform::file_status;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;
using testing_support::write_file;

namespace {

struct context {
  platform::io_context io;
  std::ostringstream console;
  std::istringstream operator_input;
  explicit context(const std::string& input = "") : operator_input(input) {
    io.out = &console;
    io.in = &operator_input;
    io.exit_on_end = false;
  }
  std::vector<std::string> console_lines() const { return split_lines(console.str()); }
};

// Runs f, which must end the run; returns what it ended with.
platform::run_ended ended(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::run_ended& e) {
    return e;
  }
  ADD_FAILURE() << "the run did not end";
  return {0, ""};
}

}  // namespace

TEST(FileStatus, ParsesStatusWords) {
  EXPECT_EQ(platform::parse_status("old"), file_status::old_file);
  EXPECT_EQ(platform::parse_status("replace   "), file_status::replace);
  EXPECT_EQ(platform::parse_status("UNKNOWN"), file_status::unknown);
  EXPECT_THROW(platform::parse_status("new"), std::invalid_argument);
}

TEST(FileStatus, UnknownKeepsAnUnwrittenFileAndRewritesAWrittenOne) {
  const std::string dir = scratch_dir("status_unknown");
  const std::string kept = dir + "/DIS_X.DAT", rewritten = dir + "/FORCE_X.DAT", missing = dir + "/new.dat";
  write_file(kept, "old line 1\nold line 2\n");
  write_file(rewritten, "old line 1\nold line 2\nold line 3\n");
  context c;
  platform::open_unit(c.io, 66, kept, file_status::unknown);
  platform::open_unit(c.io, 67, rewritten, file_status::unknown);
  platform::open_unit(c.io, 68, missing, file_status::unknown);
  EXPECT_TRUE(file_exists(missing));  // created at once, empty
  platform::write_line(c.io, 67, "new");
  platform::end_run(c.io);
  EXPECT_FALSE(platform::unit_is_open(c.io, 66));
  EXPECT_EQ(read_file(kept), "old line 1\nold line 2\n");
  EXPECT_EQ(read_file(rewritten), "new\n");
  EXPECT_EQ(read_file(missing), "");
}

TEST(FileStatus, ReplaceEmptiesAtOnceOldRewritesFromTheStart) {
  const std::string dir = scratch_dir("status_replace");
  write_file(dir + "/a.dat", "old\n");
  write_file(dir + "/b.dat", "old 1\nold 2\n");
  context c;
  // A name from a deck comes padded with blanks.
  platform::open_unit(c.io, 7, dir + "/a.dat     ", file_status::replace);
  EXPECT_EQ(platform::unit_file_name(c.io, 7), dir + "/a.dat");
  platform::open_unit(c.io, 28, dir + "/b.dat", file_status::old_file);
  platform::write_free(c.io, 28, {1});
  platform::write_fixed(c.io, 28, "(I3)", {2});
  platform::close_unit(c.io, 28);
  EXPECT_FALSE(platform::unit_is_open(c.io, 28));
  EXPECT_TRUE(platform::unit_is_open(c.io, 7));
  platform::close_all_units(c.io);
  EXPECT_EQ(read_file(dir + "/a.dat"), "");
  EXPECT_EQ(read_file(dir + "/b.dat"), "            1\n  2\n");
}

TEST(FileStatus, UnknownOnAMissingDataFileReadsAsEmpty) {
  const std::string dir = scratch_dir("status_unknown_data");
  context c;
  c.io.calls = {"trackbox_main", "read_load_table"};
  platform::open_unit(c.io, 58, dir + "/SleeperForce.txt", file_status::unknown);
  double t = 0, f = 0;
  platform::run_ended e = ended([&] { platform::read_free(c.io, 58, {t, f}); });
  EXPECT_EQ(e.status, 24);
  EXPECT_EQ(c.console_lines().at(0), "trackbox: run-time error, severe (24): end-of-file during read, unit 58, file " +
                                         dir + "/SleeperForce.txt");
}

TEST(FatalErrors, MessageNumberCallsAndUnitsClosed) {
  const std::string dir = scratch_dir("fatal_errors");
  context c;
  c.io.calls = {"trackbox_main", "read_frame_deck"};
  platform::open_unit(c.io, 66, dir + "/DIS_X.DAT", file_status::unknown);
  platform::write_line(c.io, 66, "written before the failure");
  platform::run_ended e = ended([&] { platform::open_unit(c.io, 10, "TRAVLOK.INP", file_status::old_file); });
  EXPECT_EQ(e.status, 29);
  EXPECT_EQ(e.message, "trackbox: run-time error, severe (29): file not found, unit 10, file TRAVLOK.INP");
  const std::vector<std::string> lines = c.console_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], e.message);
  EXPECT_EQ(lines[1], "active calls: trackbox_main > read_frame_deck");
  // Every unit is closed and its records are on disk.
  EXPECT_TRUE(c.io.units.empty());
  EXPECT_EQ(read_file(dir + "/DIS_X.DAT"), "written before the failure\n");
}

TEST(FatalErrors, EachNumberWithItsMessage) {
  const std::string dir = scratch_dir("fatal_numbers");
  write_file(dir + "/clump.dat", "3\n");
  struct row {
    int number;
    std::string line;
  };
  const std::vector<row> rows = {
      {24, "trackbox: run-time error, severe (24): end-of-file during read, unit 50, file " + dir + "/clump.dat"},
      {29, "trackbox: run-time error, severe (29): file not found, unit 50, file " + dir + "/clump.dat"},
      {41, "trackbox: run-time error, severe (41): insufficient virtual memory"},
      {64, "trackbox: run-time error, error (64): input conversion error, unit 50, file " + dir + "/clump.dat"},
      {151, "trackbox: run-time error, severe (151): allocatable array is already allocated"},
  };
  for (const row& r : rows) {
    context c;
    platform::open_unit(c.io, 50, dir + "/clump.dat", file_status::old_file);
    platform::run_ended e = ended([&] { platform::fatal_error(c.io, r.number, r.number == 41 || r.number == 151 ? 0 : 50); });
    EXPECT_EQ(e.status, r.number);
    EXPECT_EQ(c.console_lines().at(0), r.line);
    EXPECT_EQ(c.console_lines().back(), "active calls: none");
  }
}

TEST(FatalErrors, ExitStatusesOfARealRun) {
  const auto run = [](const std::function<void(platform::io_context&)>& f) {
    platform::io_context io;
    std::ostringstream console;
    std::istringstream no_operator("");
    io.out = &console;
    io.in = &no_operator;
    f(io);
  };
  EXPECT_EXIT(run([](platform::io_context& io) { platform::open_unit(io, 99, "no-such-restart.dat", file_status::old_file); }),
              testing::ExitedWithCode(29), "");
  EXPECT_EXIT(run([](platform::io_context& io) { platform::fatal_error(io, 41); }), testing::ExitedWithCode(41), "");
  EXPECT_EXIT(run([](platform::io_context& io) { platform::reject_input(io, "deck record 10: icont = 0"); }),
              testing::ExitedWithCode(2), "");
  EXPECT_EXIT(run([](platform::io_context& io) { platform::fail_run(io, "singular system"); }),
              testing::ExitedWithCode(3), "");
  EXPECT_EXIT(run([](platform::io_context& io) { platform::stop_run(io, "... maxnb_w IS TOO SMALL ..."); }),
              testing::ExitedWithCode(1), "");
  EXPECT_EXIT(run([](platform::io_context& io) { platform::pause_run(io, "222"); }), testing::ExitedWithCode(4), "");
}

TEST(FatalErrors, RejectAndFailNameTheProgram) {
  context c;
  platform::run_ended e = ended([&] { platform::reject_input(c.io, "Vorlandeck.inp record 10: icont = 0"); });
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(c.console_lines(), std::vector<std::string>{"trackbox: Vorlandeck.inp record 10: icont = 0"});
  context f;
  e = ended([&] { platform::fail_run(f.io, "band matrix is singular"); });
  EXPECT_EQ(e.status, 3);
  EXPECT_EQ(f.console_lines(), std::vector<std::string>{"trackbox: band matrix is singular"});
}

TEST(ArrayBounds, AbortsNamingIndexAndExtent) {
  EXPECT_DEATH(platform::array_bounds_failure("sphere_x", 5, 4), "sphere_x.*index 5, extent 4");
}

TEST(Pause, GoesOnAtAnEmptyLine) {
  context c("\nnot read\n");
  platform::pause_run(c.io, "... mxnb too small ...");
  EXPECT_EQ(c.console_lines(), std::vector<std::string>{"... mxnb too small ..."});
}

TEST(Pause, AnyOtherLineShowsTheMessageAgain) {
  context c("go on\r\n\r\n");
  platform::pause_run(c.io, "222");
  EXPECT_EQ(c.console_lines(), (std::vector<std::string>{"Program paused: 222", "Program paused: 222"}));
}

TEST(Pause, EndOfOperatorInputEndsTheRun) {
  const std::string dir = scratch_dir("pause_eof");
  context c("x\n");
  platform::open_unit(c.io, 7, dir + "/listing.out", file_status::replace);
  platform::run_ended e = ended([&] { platform::pause_run(c.io, "err!  --- newton();"); });
  EXPECT_EQ(e.status, 4);
  const std::vector<std::string> lines = c.console_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "err!  --- newton();");
  EXPECT_EQ(lines[1], "err!  --- newton();");
  EXPECT_EQ(lines[2], "trackbox: no operator answered the pause; the run ends");
  EXPECT_TRUE(c.io.units.empty());
}

TEST(Stop, ShowsTheMessageAndEndsWithStatusOne) {
  const std::string dir = scratch_dir("stop");
  context c;
  platform::open_unit(c.io, 15, dir + "/anim.dat", file_status::replace);
  platform::write_line(c.io, 15, "3DA:");
  platform::run_ended e = ended([&] { platform::stop_run(c.io, "... maxnb_Wp is too small ..."); });
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(c.console_lines(), std::vector<std::string>{"... maxnb_Wp is too small ..."});
  EXPECT_TRUE(c.io.units.empty());
  EXPECT_EQ(read_file(dir + "/anim.dat"), "3DA:\n");
}
