// trackbox on the small example with its files broken: a directory, a
// symbolic link loop or an unreadable file in place of an input, a missing
// input, a result file or the console on a full disk. Each run ends with the
// status and the message that name the unit and the file, and no input file
// is emptied or replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> input_files = {"Vorlandeck.inp", "TRAVLOK.INP", "clump.dat", "SleeperForce.txt"};

std::string reason(int error) { return std::generic_category().message(error); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The small example with preparatory stages of no length, so that the time
// loop writes its 100-step records from step 1; a restart deck reads
// restart.dat instead of clump.dat and needs its result files in place.
std::string example_dir(const std::string& name, bool restart) {
  const std::string small = std::string(TRACK_SOURCE_DIR) + "/examples/small/";
  const std::string dir = scratch_dir("broken_" + name);
  for (const std::string& f : input_files) write_file(dir + "/" + f, read_file(small + f));
  std::string deck = replaced(read_file(small + "Vorlandeck.inp"), "0.0 0.15 0.0 ", "0.0 0.0 0.0  ");
  if (restart) {
    deck = replaced(deck, "F ", "T ");
    for (const char* name : {"listing.txt", "sphere_anim.dat", "force_chain.dat", "Coord_OL.dat",
                             "Force_Displacement.dat", "Disp_Max.dat", "Disp_Min.dat"})
      write_file(dir + "/" + name, "");
  }
  write_file(dir + "/Vorlandeck.inp", deck);
  return dir;
}

enum fault { directory, loop, missing, full_disk, unreadable };

void break_file(const std::string& dir, fault kind, const std::string& name) {
  const fs::path p = fs::path(dir) / name;
  if (kind == unreadable) {
    fs::permissions(p, fs::perms::owner_write);
    return;
  }
  fs::remove(p);
  if (kind == directory) fs::create_directory(p);
  if (kind == loop) fs::create_symlink(name, p);
  if (kind == full_disk) fs::create_symlink("/dev/full", p);
}

struct fault_row {
  fault kind;
  std::string file;
  bool restart;
  int status;
  std::vector<std::string> message;  // consecutive lines of the output
};

// Runs a row in a directory of its own and checks its ending; every input
// file other than the broken one is left as it was, and the broken one keeps
// its kind. Returns the directory.
std::string check_row(const fault_row& r, const std::string& console = "") {
  SCOPED_TRACE(r.file + " " + std::to_string(r.kind));
  const std::string dir = example_dir(r.file.substr(0, r.file.find('.')) + "_" + std::to_string(r.kind), r.restart);
  std::vector<std::string> before;
  for (const std::string& f : input_files) before.push_back(read_file(dir + "/" + f));
  if (!r.file.empty()) break_file(dir, r.kind, r.file);
  const fs::file_type kind_before = fs::symlink_status(dir + "/" + r.file).type();

  const run_result run = run_program(TRACKBOX_EXE, dir, "", console);
  EXPECT_EQ(run.status, r.status) << run.out;
  const std::vector<std::string> lines = split_lines(run.out);
  auto at = std::search(lines.begin(), lines.end(), r.message.begin(), r.message.end());
  EXPECT_NE(at, lines.end()) << run.out;

  for (std::size_t k = 0; k < input_files.size(); ++k) {
    if (input_files[k] != r.file) {
      EXPECT_EQ(read_file(dir + "/" + input_files[k]), before[k]) << input_files[k];
    }
  }
  if (r.kind != missing) {
    EXPECT_EQ(fs::symlink_status(dir + "/" + r.file).type(), kind_before);
  }
  if (r.kind == unreadable) {
    fs::permissions(dir + "/" + r.file, fs::perms::owner_read | fs::perms::owner_write);
    const auto k = std::find(input_files.begin(), input_files.end(), r.file) - input_files.begin();
    EXPECT_EQ(read_file(dir + "/" + r.file), before[static_cast<std::size_t>(k)]) << "emptied";
  }
  return dir;
}

std::string error(int number, const std::string& what) {
  return "trackbox: run-time error, severe (" + std::to_string(number) + "): " + what;
}

}  // namespace

TEST(BrokenFiles, InputsThatCannotBeOpenedEndWithError29) {
  const std::string dir_text = "not a regular file (a directory)";
  const std::vector<fault_row> rows = {
      {directory, "Vorlandeck.inp", false, 29, {error(29, "cannot open file, unit 55, file Vorlandeck.inp: " + dir_text)}},
      {directory, "TRAVLOK.INP", false, 29, {error(29, "cannot open file, unit 10, file TRAVLOK.INP: " + dir_text)}},
      {directory, "clump.dat", false, 29, {error(29, "cannot open file, unit 50, file clump.dat: " + dir_text)}},
      {directory, "SleeperForce.txt", false, 29,
       {error(29, "cannot open file, unit 58, file SleeperForce.txt: " + dir_text)}},
      {directory, "restart.dat", true, 29, {error(29, "cannot open file, unit 99, file restart.dat: " + dir_text)}},
      {loop, "Vorlandeck.inp", false, 29,
       {error(29, "cannot open file, unit 55, file Vorlandeck.inp: " + reason(ELOOP))}},
      {loop, "clump.dat", false, 29, {error(29, "cannot open file, unit 50, file clump.dat: " + reason(ELOOP))}},
      {loop, "SleeperForce.txt", false, 29,
       {error(29, "cannot open file, unit 58, file SleeperForce.txt: " + reason(ELOOP))}},
      {loop, "TRAVLOK.INP", false, 29, {error(29, "cannot open file, unit 10, file TRAVLOK.INP: " + reason(ELOOP))}},
      {missing, "TRAVLOK.INP", false, 29, {error(29, "file not found, unit 10, file TRAVLOK.INP")}},
      {missing, "restart.dat", true, 29, {error(29, "file not found, unit 99, file restart.dat")}},
  };
  for (const fault_row& r : rows) check_row(r);
}

// Inputs opened with status unknown are created empty when missing; the run
// then ends at the first read, saying so.
TEST(BrokenFiles, MissingInputsAreCreatedEmptyAndEndAtTheirFirstRead) {
  const std::string created = "trackbox: the file did not exist and was created empty";
  const std::vector<fault_row> rows = {
      {missing, "Vorlandeck.inp", false, 24,
       {error(24, "end-of-file during read, unit 55, file Vorlandeck.inp"), created}},
      {missing, "clump.dat", false, 24, {error(24, "end-of-file during read, unit 50, file clump.dat"), created}},
      {missing, "SleeperForce.txt", false, 24,
       {error(24, "end-of-file during read, unit 58, file SleeperForce.txt"), created}},
  };
  for (const fault_row& r : rows) EXPECT_EQ(read_file(check_row(r) + "/" + r.file), "") << r.file;
}

TEST(BrokenFiles, AnUnreadableInputIsReportedAndKept) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 200 all the same";
  const std::string denied = reason(EACCES);
  const std::vector<fault_row> rows = {
      {unreadable, "Vorlandeck.inp", false, 29,
       {error(29, "cannot open file for reading, unit 55, file Vorlandeck.inp: " + denied)}},
      {unreadable, "TRAVLOK.INP", false, 29,
       {error(29, "cannot open file for reading, unit 10, file TRAVLOK.INP: " + denied)}},
      {unreadable, "clump.dat", false, 29,
       {error(29, "cannot open file for reading, unit 50, file clump.dat: " + denied)}},
      {unreadable, "SleeperForce.txt", false, 29,
       {error(29, "cannot open file for reading, unit 58, file SleeperForce.txt: " + denied)}},
  };
  for (const fault_row& r : rows) check_row(r);
}

// A result file on a full disk ends the run at its first record, during the
// set-up or at the first step that writes it.
TEST(BrokenFiles, AResultFileOnAFullDiskEndsTheRunWithError38) {
  const std::string no_space = reason(ENOSPC);
  const std::vector<fault_row> rows = {
      {full_disk, "listing.txt", false, 38, {error(38, "error during write, unit 7, file listing.txt: " + no_space)}},
      {full_disk, "sphere_anim.dat", false, 38,
       {error(38, "error during write, unit 15, file sphere_anim.dat: " + no_space)}},
      {full_disk, "Masscenter.dat", false, 38,
       {error(38, "error during write, unit 77, file Masscenter.dat: " + no_space)}},
      {full_disk, "FORCE_X.DAT", false, 38, {error(38, "error during write, unit 68, file FORCE_X.DAT: " + no_space)}},
      {full_disk, "Force_rail.dat", false, 38,
       {error(38, "error during write, unit 228, file Force_rail.dat: " + no_space)}},
  };
  for (const fault_row& r : rows) check_row(r);
}

// The message of a console that cannot be written goes to standard error.
TEST(BrokenFiles, AConsoleOnAFullDiskEndsTheRunWithError38) {
  check_row({full_disk, "", false, 38,
             {error(38, "error during write, console (standard output): " + reason(ENOSPC))}},
            "/dev/full");
}
