// File statuses on opening, and the ways a run ends: fatal errors by number,
// rejected input, failures, pauses, stops and the normal end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/arrays.hpp"
#include "platform/io.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using platform::file_status;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;
using testing_support::write_file;

namespace {

// Console and operator input held in memory, so a test can script the answers and read back what
// was printed. io points at this object's own streams, so a context must stay where it was
// constructed. With no input given, the first read from the operator meets the end of the input.
struct context {
  std::ostringstream console;  // the streams outlive the context that uses them
  std::istringstream operator_input;
  platform::io_context io;
  explicit context(const std::string& input = "") : operator_input(input) {
    io.out = &console;
    io.in = &operator_input;
    // The end of a run then reaches the test as a platform::run_ended exception that ended() can
    // catch; the process does not exit.
    io.exit_on_end = false;
  }
  std::vector<std::string> console_lines() const { return split_lines(console.str()); }
};

// Runs f, which must end the run; returns what it ended with.
platform::run_ended ended(const std::function<void()>& f) {
  // Only run_ended is caught. Any other exception passes through and fails the calling test under
  // its own name.
  try {
    f();
  } catch (const platform::run_ended& e) {
    return e;
  }
  // ADD_FAILURE records the failure without returning, which a function with a result needs. The
  // status 0 returned below matches none of the statuses the callers expect, so their checks fail
  // as well.
  ADD_FAILURE() << "the run did not end";
  return {0, ""};
}

// Takes the wording from the system's error table, so the expected messages hold whatever text the
// C library uses for an error number.
std::string reason(int error) { return std::generic_category().message(error); }

// A stream buffer that takes nothing (fails at the first record) or that takes
// records but cannot hand them on (fails at the flush), like a full disk.
struct full_console : std::streambuf {
  bool takes_records;
  explicit full_console(bool takes) : takes_records(takes) {}
  // No put area is ever set, so each character written arrives here. Returning eof marks the write
  // as failed; a call made with eof itself must answer with something else to mean success, hence
  // the 0.
  int overflow(int c) override {
    if (takes_records) return c == traits_type::eof() ? 0 : c;
    // A stream keeps no reason for its failure, so errno is the only place the "no space" text in
    // the expected messages can come from.
    errno = ENOSPC;
    return traits_type::eof();
  }
  // Called when the stream is flushed; -1 makes the flush fail. With takes_records true this is
  // the only point of failure, so an error shows only once something flushes.
  int sync() override {
    errno = ENOSPC;
    return -1;
  }
};

}  // namespace

TEST(FileStatus, ParsesStatusWords) {
  EXPECT_EQ(platform::parse_status("old"), file_status::old_file);
  EXPECT_EQ(platform::parse_status("replace   "), file_status::replace);
  EXPECT_EQ(platform::parse_status("UNKNOWN"), file_status::unknown);
  // A word that is not a known status is an ordinary exception to the caller, not an end of the
  // run.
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
  // One short record takes the place of all three old lines: the file is cut to what was written,
  // not overwritten in part.
  platform::write_line(c.io, 67, "new");
  // Called outside ended(), so a normal end has to return here without throwing. It also closes
  // the units, which puts the record on disk before the files are read back.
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
  // The padding is dropped from the name the unit keeps, not only from the path that is opened.
  EXPECT_EQ(platform::unit_file_name(c.io, 7), dir + "/a.dat");
  platform::open_unit(c.io, 28, dir + "/b.dat", file_status::old_file);
  // Free and fixed records can follow each other on one unit. The free record sets 1 in a wide
  // blank-padded field, while (I3) gives 2 in three columns, "  2".
  platform::write_free(c.io, 28, {1});
  platform::write_fixed(c.io, 28, "(I3)", {2});
  platform::close_unit(c.io, 28);
  // Closing one unit leaves the others open; unit 7 stays open until close_all_units.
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
  // The opening has already created the file, so the read finds an empty file and ends with 24,
  // not with the 29 of a file that is not found.
  platform::run_ended e = ended([&] { platform::read_free(c.io, 58, {t, f}); });
  EXPECT_EQ(e.status, 24);
  EXPECT_EQ(c.console_lines().at(0), "trackbox: run-time error, severe (24): end-of-file during read, unit 58, file " +
                                         dir + "/SleeperForce.txt");
  // This explanation stands between the error line and the active calls, so an end-of-file on a
  // file nobody supplied can be told from one in a short file.
  EXPECT_EQ(c.console_lines().at(1), "trackbox: the file did not exist and was created empty");
}

// Files that are there but cannot be opened as asked: error 29 with what the
// system says, at the opening or at the first read, and the file left as it was.
TEST(FileStatus, FilesThatCannotBeOpenedEndWithTheirReason) {
  enum fault { directory, loop, pipe, missing_directory };
  struct row {
    fault kind;
    file_status status;
    bool read;  // the fault shows at the first read, not at the opening
    std::string message;  // after the unit and the file
  };
  // The pipe is the one row whose opening succeeds; every other row must fail inside open_unit.
  const std::vector<row> rows = {
      {directory, file_status::old_file, false, "not a regular file (a directory)"},
      {directory, file_status::unknown, false, "not a regular file (a directory)"},
      {directory, file_status::replace, false, "not a regular file (a directory)"},
      {loop, file_status::unknown, false, reason(ELOOP)},
      {loop, file_status::old_file, false, reason(ELOOP)},
      {pipe, file_status::unknown, true, "not a regular file (a pipe)"},
      {missing_directory, file_status::replace, false, reason(ENOENT)},
      {missing_directory, file_status::unknown, false, reason(ENOENT)},
  };
  for (const row& r : rows) {
    // The trace shows the row's index, taken from its address; the pipe row shows as 5. This works
    // only while r is a reference into rows, not a copy.
    SCOPED_TRACE(static_cast<int>(&r - rows.data()));
    // Each row needs an empty directory here, because create_symlink and mkfifo fail on a path
    // that already exists.
    const std::string dir = scratch_dir("open_faults");
    std::string path = dir + "/SleeperForce.txt";
    switch (r.kind) {
      case directory: fs::create_directory(path); break;
      // The link names itself, so following it never arrives at a file and the system answers
      // ELOOP.
      case loop: fs::create_symlink("SleeperForce.txt", path); break;
      // A plain blocking open of a pipe for reading waits for a writer, so a missing check would
      // hang this test, not fail it.
      case pipe: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
      case missing_directory: path = dir + "/no-such-directory/SleeperForce.txt"; break;
    }
    // symlink_status looks at the link itself. Following it would fail on the loop row, and a link
    // replaced by a regular file could not be noticed.
    const fs::file_status before = fs::symlink_status(path);
    context c;
    platform::run_ended e = ended([&] {
      platform::open_unit(c.io, 58, path, r.status);
      // Reached only if the opening succeeded. In a row that must fail at the opening, the
      // assertion leaves just the lambda, and ended() then reports that the run did not end.
      ASSERT_TRUE(r.read) << "opened";
      double t = 0, f = 0;
      platform::read_free(c.io, 58, {t, f});
    });
    EXPECT_EQ(e.status, 29);
    // The wording tells the step that failed: the first read, the creation of a file in a
    // directory that is not there, or the check at the opening. The first row gives "cannot open
    // file, unit 58, file <path>: not a regular file (a directory)".
    const char* doing = r.read ? "cannot open file for reading"
                        : r.kind == missing_directory ? "cannot open file for writing"
                                                      : "cannot open file";
    EXPECT_EQ(e.message, std::string("trackbox: run-time error, severe (29): ") + doing + ", unit 58, file " + path +
                             ": " + r.message);
    // Nothing was created or put in the place of what was there.
    EXPECT_EQ(fs::symlink_status(path).type(), before.type());
  }
}

// A file that exists but cannot be read is not taken for a missing one: it
// is neither emptied nor created again, whatever the status of the opening.
TEST(FileStatus, AnUnreadableFileIsReportedAndKept) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 200 all the same";
  for (file_status status : {file_status::unknown, file_status::old_file}) {
    const std::string path = scratch_dir("open_unreadable") + "/SleeperForce.txt";
    write_file(path, "0.0 1.0\n");
    // Replaces all permission bits, leaving mode 200: the file can be written but not read by its
    // owner.
    fs::permissions(path, fs::perms::owner_write);
    context c;
    // Stands outside ended() because the opening must succeed; the missing permission shows only
    // at the read.
    platform::open_unit(c.io, 58, path, status);
    double t = 0, f = 0;
    platform::run_ended e = ended([&] { platform::read_free(c.io, 58, {t, f}); });
    EXPECT_EQ(e.status, 29);
    EXPECT_EQ(e.message, "trackbox: run-time error, severe (29): cannot open file for reading, unit 58, file " +
                             path + ": " + reason(EACCES));
    // Reading has to be allowed again before read_file can check that the contents are still
    // there.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(path), "0.0 1.0\n");
  }
}

// A file read must hold records: a device is refused as a directory is.
TEST(FileStatus, ADeviceIsNotReadAsAFile) {
  context c;
  // Reading this device gives end-of-file at once, so without a check of the file type it would
  // pass for an empty file and end with 24.
  platform::open_unit(c.io, 55, "/dev/null", file_status::old_file);
  std::int32_t n = 0;
  platform::run_ended e = ended([&] { platform::read_free(c.io, 55, {n}); });
  EXPECT_EQ(e.status, 29);
  EXPECT_EQ(e.message, "trackbox: run-time error, severe (29): cannot open file for reading, unit 55, file "
                       "/dev/null: not a regular file (a device)");
}

// Records the system does not take end the run at once with error 38, naming
// the unit, the file and the reason; a console that cannot be written gets
// the message on the error stream.
TEST(WriteFailures, EndTheRunWithError38) {
  // A Linux device that opens normally and refuses every write with ENOSPC, standing in for a full
  // disk.
  const std::string full = "/dev/full";
  const std::string no_space = reason(ENOSPC);
  const std::string console_error =
      "trackbox: run-time error, severe (38): error during write, console (standard output): " + no_space;
  struct row {
    const char* what;
    std::function<void(platform::io_context&)> run;
    int console;  // 0 a working console, 1 one that takes nothing, 2 one that fails at the flush
    std::string message;
  };
  const std::vector<row> rows = {
      {"first free record", [&](platform::io_context& io) {
         platform::open_unit(io, 7, full, file_status::replace);
         // Nothing closes the unit afterwards, so the write itself must report the error. A record
         // left waiting in a buffer would let this function return, and ended() would record a
         // failure. The fixed record in the next row works the same way.
         platform::write_free(io, 7, {1, 2.5});
       }, 0, "trackbox: run-time error, severe (38): error during write, unit 7, file /dev/full: " + no_space},
      {"first fixed record of a file opened unknown", [&](platform::io_context& io) {
         platform::open_unit(io, 68, full, file_status::unknown);
         platform::write_fixed(io, 68, "(I10)", {4401});
       }, 0, "trackbox: run-time error, severe (38): error during write, unit 68, file /dev/full: " + no_space},
      {"console record", [](platform::io_context& io) { platform::write_line(io, platform::console, "ITIMEfem"); },
       1, console_error},
      {"console at a pause", [](platform::io_context& io) { platform::pause_run(io, "222"); }, 1, console_error},
      {"console at the end of the run", [](platform::io_context& io) {
         // This console accepts the characters, so the loss can show only at a flush, at the
         // latest the one in end_run.
         platform::write_line(io, platform::console, "ITIMEfem");
         platform::end_run(io);
       }, 2, console_error},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    full_console lost(r.console == 1 ? false : true);
    std::ostream lost_console(&lost);
    std::ostringstream err;
    // The empty line would answer a pause. The pause row can therefore end only through the failed
    // write, not with status 4 for a missing operator.
    context c("\n");
    c.io.err = &err;
    if (r.console != 0) c.io.out = &lost_console;
    c.io.calls = {"trackbox_main"};
    platform::run_ended e = ended([&] { r.run(c.io); });
    EXPECT_EQ(e.status, 38);
    EXPECT_EQ(e.message, r.message);
    const std::string shown = r.console != 0 ? err.str() : c.console.str();
    // Exactly two lines, so the message is given once and the active calls follow it on the same
    // stream.
    EXPECT_EQ(split_lines(shown), (std::vector<std::string>{r.message, "active calls: trackbox_main"}));
    EXPECT_TRUE(c.io.units.empty());
  }
}

// Storage that cannot be had ends the run with error 41, naming the unit and
// the file it was for when there is one.
TEST(AllocationGuard, FailedAllocationsEndWithError41) {
  const std::string dir = scratch_dir("allocation_guard");
  write_file(dir + "/TRAVLOK.INP", "title\n");
  struct row {
    const char* what;
    std::function<void()> allocate;
    int unit;
  };
  // 2^62 reals of 8 bytes are 2^65 bytes. A product in 64 bits would wrap to 0, so the request
  // must be refused by its count before any size is worked out from it.
  const std::vector<row> rows = {
      {"out of memory", [] { throw std::bad_alloc(); }, 0},
      {"beyond what a vector can hold", [] { platform::vec1<double> v; v.create(platform::index_t{1} << 62); }, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    context c;
    platform::open_unit(c.io, 10, dir + "/TRAVLOK.INP", file_status::old_file);
    // Unit 10 is open in both rows, but the first passes unit 0, and its message must then name no
    // unit or file.
    platform::run_ended e = ended([&] { platform::guard_allocation(c.io, r.unit, r.allocate); });
    EXPECT_EQ(e.status, 41);
    EXPECT_EQ(e.message, r.unit == 0 ? "trackbox: run-time error, severe (41): insufficient virtual memory"
                                     : "trackbox: run-time error, severe (41): insufficient virtual memory, unit 10, "
                                       "file " + dir + "/TRAVLOK.INP");
  }
  context c;
  // When nothing fails, the guard hands back the result of the function it ran.
  EXPECT_EQ(platform::guard_allocation(c.io, 0, [] { return 7; }), 7);
}

TEST(AllocationGuard, AnAllocationTheSystemRefusesEndsWithError41) {
  // The guard can only turn an exception into error 41; where a refused allocation aborts the
  // process, there is nothing for it to catch.
  SKIP_WHERE_ALLOCATION_FAILURE_ABORTS();
  context c;
  // 2^50 bytes: more than any machine's address space.
  platform::run_ended e = ended([&] {
    platform::guard_allocation(c.io, 0, [] {
      platform::vec1<char> v;
      // With one-byte elements the count is the size in bytes. Unlike 2^62 reals it fits in 64
      // bits, so the refusal comes from the allocation itself.
      v.create(platform::index_t{1} << 50);
    });
  });
  EXPECT_EQ(e.status, 41);
}

TEST(FatalErrors, MessageNumberCallsAndUnitsClosed) {
  const std::string dir = scratch_dir("fatal_errors");
  context c;
  c.io.calls = {"trackbox_main", "read_frame_deck"};
  platform::open_unit(c.io, 66, dir + "/DIS_X.DAT", file_status::unknown);
  platform::write_line(c.io, 66, "written before the failure");
  // The name is relative, so this relies on there being no TRAVLOK.INP in the directory the tests
  // run in.
  platform::run_ended e = ended([&] { platform::open_unit(c.io, 10, "TRAVLOK.INP", file_status::old_file); });
  EXPECT_EQ(e.status, 29);
  EXPECT_EQ(e.message, "trackbox: run-time error, severe (29): file not found, unit 10, file TRAVLOK.INP");
  const std::vector<std::string> lines = c.console_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], e.message);
  // The calls are listed from the outermost to the innermost.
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
    int unit;
    std::string line;
  };
  // The text follows from the number alone: 29 says "file not found" although clump.dat exists and
  // is open. Number 64 is an "error" where the others are "severe", and unit 0 leaves out the unit
  // and file.
  const std::vector<row> rows = {
      {24, 50, "trackbox: run-time error, severe (24): end-of-file during read, unit 50, file " + dir + "/clump.dat"},
      {29, 50, "trackbox: run-time error, severe (29): file not found, unit 50, file " + dir + "/clump.dat"},
      {38, 50, "trackbox: run-time error, severe (38): error during write, unit 50, file " + dir + "/clump.dat"},
      {41, 0, "trackbox: run-time error, severe (41): insufficient virtual memory"},
      {41, 50, "trackbox: run-time error, severe (41): insufficient virtual memory, unit 50, file " + dir + "/clump.dat"},
      {64, 50, "trackbox: run-time error, error (64): input conversion error, unit 50, file " + dir + "/clump.dat"},
      {151, 0, "trackbox: run-time error, severe (151): allocatable array is already allocated"},
  };
  for (const row& r : rows) {
    context c;
    platform::open_unit(c.io, 50, dir + "/clump.dat", file_status::old_file);
    platform::run_ended e = ended([&] { platform::fatal_error(c.io, r.number, r.unit); });
    EXPECT_EQ(e.status, r.number);
    EXPECT_EQ(c.console_lines().at(0), r.line);
    // Checked as the last line, since some errors put an explanation between the message and the
    // calls.
    EXPECT_EQ(c.console_lines().back(), "active calls: none");
  }
}

TEST(FatalErrors, ExitStatusesOfARealRun) {
  // Leaves exit_on_end at its default, so the end of the run exits the process. EXPECT_EXIT runs
  // each call in a child process, and a call that returned would fail the check.
  const auto run = [](const std::function<void(platform::io_context&)>& f) {
    std::ostringstream console;
    std::istringstream no_operator("");
    platform::io_context io;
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
  // The operator input is empty, so the pause gets no answer and the run ends with 4. Fatal errors
  // exit with their own number; 1 to 4 stand for a stop, rejected input, a failure and an
  // unanswered pause.
  EXPECT_EXIT(run([](platform::io_context& io) { platform::pause_run(io, "222"); }), testing::ExitedWithCode(4), "");
}

TEST(FatalErrors, RejectAndFailNameTheProgram) {
  context c;
  platform::run_ended e = ended([&] { platform::reject_input(c.io, "Vorlandeck.inp record 10: icont = 0"); });
  EXPECT_EQ(e.status, 2);
  // The whole console is compared: unlike a fatal error, a rejection prints no line of active
  // calls.
  EXPECT_EQ(c.console_lines(), std::vector<std::string>{"trackbox: Vorlandeck.inp record 10: icont = 0"});
  context f;
  e = ended([&] { platform::fail_run(f.io, "band matrix is singular"); });
  EXPECT_EQ(e.status, 3);
  EXPECT_EQ(f.console_lines(), std::vector<std::string>{"trackbox: band matrix is singular"});
}

TEST(ArrayBounds, AbortsNamingIndexAndExtent) {
  // No io_context is passed, so the failure ends the process directly. The pattern is matched
  // against what the child process wrote to standard error.
  EXPECT_DEATH(platform::array_bounds_failure("sphere_x", 5, 4), "sphere_x.*index 5, extent 4");
}

TEST(Pause, GoesOnAtAnEmptyLine) {
  // The first line is empty and answers the pause at once; the second is there to be left alone.
  context c("\nnot read\n");
  platform::pause_run(c.io, "... mxnb too small ...");
  EXPECT_EQ(c.console_lines(), std::vector<std::string>{"... mxnb too small ..."});
}

TEST(Pause, AnyOtherLineShowsTheMessageAgain) {
  // The first line is not empty, so the pause repeats. The second holds only a carriage return and
  // must count as empty; otherwise the message would come a third time and the run would end with
  // 4.
  context c("go on\r\n\r\n");
  platform::pause_run(c.io, "222");
  // The message 222 gets the words "Program paused:" in front, while the worded messages of the
  // other pause tests are shown as they are.
  EXPECT_EQ(c.console_lines(), (std::vector<std::string>{"Program paused: 222", "Program paused: 222"}));
}

TEST(Pause, EndOfOperatorInputEndsTheRun) {
  const std::string dir = scratch_dir("pause_eof");
  // One line that is not empty, then the end of the input: the message is shown, shown again after
  // "x", and then the run ends.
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
  // The message stands alone, without the program's name in front that rejected and failed runs
  // carry.
  EXPECT_EQ(c.console_lines(), std::vector<std::string>{"... maxnb_Wp is too small ..."});
  EXPECT_TRUE(c.io.units.empty());
  // A stop closes the units as a fatal error does, so records written before it are kept.
  EXPECT_EQ(read_file(dir + "/anim.dat"), "3DA:\n");
}
