// The three programs on their small examples with their files broken: a
// directory, a symbolic link loop or an unreadable file in place of an
// input, a missing input, a result file or the console on a full disk. Each
// run ends with the status and the message that name the unit and the file,
// and no input file is emptied or replaced. loadbox never opens the frame
// deck, so a broken one leaves its run as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> input_files = {"Vorlandeck.inp", "TRAVLOK.INP", "clump.dat", "SleeperForce.txt"};

// A program and the small case it runs: its preparatory stages (record 4)
// are cut to no length, so that the time loop writes its 100-step records
// from step 1. The split programs run the soft-sphere deck of their
// regression (load cycles of 352 steps).
struct program {
  std::string name;
  std::string exe;
  std::string example;
  std::string deck;
  std::string stages;
};
const std::string source = TRACK_SOURCE_DIR;
const program trackbox{"trackbox", TRACKBOX_EXE, "small", source + "/examples/small/Vorlandeck.inp", "0.0 0.15 0.0 "};
const program splitbox{"splitbox", SPLITBOX_EXE, "small_split",
                       source + "/tests/programs/regression/split/Vorlandeck.inp", "0.0 0.2 0.0 "};
const program loadbox{"loadbox", LOADBOX_EXE, "small_split", splitbox.deck, splitbox.stages};
const std::vector<const program*> all_programs = {&trackbox, &splitbox, &loadbox};

std::string reason(int error) { return std::generic_category().message(error); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The program's case; a restart deck reads restart.dat instead of clump.dat
// and needs its result files in place.
std::string example_dir(const program& p, const std::string& name, bool restart) {
  const std::string small = source + "/examples/" + p.example + "/";
  const std::string dir = scratch_dir("broken_" + p.name + "_" + name);
  for (const std::string& f : input_files) write_file(dir + "/" + f, read_file(small + f));
  std::string deck = replaced(read_file(p.deck), p.stages, "0.0 0.0 0.0  ");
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
  const program& prog;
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
  SCOPED_TRACE(r.prog.name + " " + r.file + " " + std::to_string(r.kind));
  const std::string dir =
      example_dir(r.prog, r.file.substr(0, r.file.find('.')) + "_" + std::to_string(r.kind), r.restart);
  std::vector<std::string> before;
  for (const std::string& f : input_files) before.push_back(read_file(dir + "/" + f));
  if (!r.file.empty()) break_file(dir, r.kind, r.file);
  const fs::file_type kind_before = fs::symlink_status(dir + "/" + r.file).type();

  const run_result run = run_program(r.prog.exe, dir, "", console);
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

std::string error(const program& p, int number, const std::string& what) {
  return p.name + ": run-time error, severe (" + std::to_string(number) + "): " + what;
}

// A run that ends as it would with the file intact: loadbox with a broken
// frame deck runs its two load cycles.
const std::vector<std::string> loadbox_runs_to_its_end = {"ITIMEfem     704     704"};

}  // namespace

TEST(BrokenFiles, InputsThatCannotBeOpenedEndWithError29) {
  const std::string dir_text = "not a regular file (a directory)";
  std::vector<fault_row> rows;
  for (const program* p : all_programs) {
    for (const auto& [file, unit, restart] : {std::tuple{"Vorlandeck.inp", 55, false}, {"clump.dat", 50, false},
                                              {"SleeperForce.txt", 58, false}, {"restart.dat", 99, true}})
      rows.push_back({*p, directory, file, restart, 29,
                      {error(*p, 29, "cannot open file, unit " + std::to_string(unit) + ", file " + file + ": " +
                                         dir_text)}});
    // The restart branch is one stage of all three programs.
    rows.push_back({*p, missing, "restart.dat", true, 29,
                    {error(*p, 29, "file not found, unit 99, file restart.dat"),
                     "active calls: " + p->name + "_main > restart_branch > read_restart_state"}});
  }
  for (const program* p : {&trackbox, &splitbox}) {
    rows.push_back({*p, directory, "TRAVLOK.INP", false, 29,
                    {error(*p, 29, "cannot open file, unit 10, file TRAVLOK.INP: " + dir_text)}});
    rows.push_back({*p, missing, "TRAVLOK.INP", false, 29, {error(*p, 29, "file not found, unit 10, file TRAVLOK.INP")}});
  }
  for (const char* file : {"Vorlandeck.inp", "clump.dat", "SleeperForce.txt", "TRAVLOK.INP"}) {
    const int unit = file[0] == 'V' ? 55 : file[0] == 'c' ? 50 : file[0] == 'S' ? 58 : 10;
    rows.push_back({trackbox, loop, file, false, 29,
                    {error(trackbox, 29, "cannot open file, unit " + std::to_string(unit) + ", file " + file + ": " +
                                             reason(ELOOP))}});
  }
  for (fault kind : {directory, loop, missing})
    rows.push_back({loadbox, kind, "TRAVLOK.INP", false, 0, loadbox_runs_to_its_end});
  for (const fault_row& r : rows) check_row(r);
}

// Inputs opened with status unknown are created empty when missing; the run
// then ends at the first read, saying so.
TEST(BrokenFiles, MissingInputsAreCreatedEmptyAndEndAtTheirFirstRead) {
  std::vector<fault_row> rows;
  for (const program* p : all_programs) {
    const std::string created = p->name + ": the file did not exist and was created empty";
    for (const auto& [file, unit] :
         {std::pair{"Vorlandeck.inp", 55}, {"clump.dat", 50}, {"SleeperForce.txt", 58}})
      rows.push_back({*p, missing, file, false, 24,
                      {error(*p, 24, "end-of-file during read, unit " + std::to_string(unit) + ", file " + file),
                       created}});
  }
  for (const fault_row& r : rows) EXPECT_EQ(read_file(check_row(r) + "/" + r.file), "") << r.file;
}

TEST(BrokenFiles, AnUnreadableInputIsReportedAndKept) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 200 all the same";
  const std::string denied = reason(EACCES);
  std::vector<fault_row> rows;
  for (const program* p : all_programs)
    for (const auto& [file, unit] :
         {std::pair{"Vorlandeck.inp", 55}, {"clump.dat", 50}, {"SleeperForce.txt", 58}, {"TRAVLOK.INP", 10}}) {
      if (p == &loadbox && unit == 10) continue;
      rows.push_back({*p, unreadable, file, false, 29,
                      {error(*p, 29, "cannot open file for reading, unit " + std::to_string(unit) + ", file " + file +
                                         ": " + denied)}});
    }
  rows.push_back({loadbox, unreadable, "TRAVLOK.INP", false, 0, loadbox_runs_to_its_end});
  for (const fault_row& r : rows) check_row(r);
}

// A result file on a full disk ends the run at its first record, during the
// set-up or at the first step that writes it (the wall contact records at
// step 401, in the second load cycle). loadbox never writes the frame
// records it opens.
TEST(BrokenFiles, AResultFileOnAFullDiskEndsTheRunWithError38) {
  const std::string no_space = reason(ENOSPC);
  std::vector<fault_row> rows;
  auto full = [&](const program& p, const char* file, int unit) {
    rows.push_back({p, full_disk, file, false, 38,
                    {error(p, 38, "error during write, unit " + std::to_string(unit) + ", file " + file + ": " +
                                      no_space)}});
  };
  for (const auto& [file, unit] : {std::pair{"listing.txt", 7}, {"sphere_anim.dat", 15}, {"Masscenter.dat", 77},
                                   {"FORCE_X.DAT", 68}, {"Force_rail.dat", 228}})
    full(trackbox, file, unit);
  for (const auto& [file, unit] : {std::pair{"DIS_X.DAT", 66}, {"DIS_Z.DAT", 67}, {"FORCE_X.DAT", 68},
                                   {"FORCE_Z.DAT", 69}, {"FORCE_3.DAT", 70}, {"shearforce.dat", 73}})
    full(splitbox, file, unit);
  for (const auto& [file, unit] : {std::pair{"Wall_Animation_3D.dat", 35}, {"FORCE_5.DAT", 71}, {"shearforce.dat", 73}})
    full(loadbox, file, unit);
  rows.push_back({loadbox, full_disk, "DIS_Z.DAT", false, 0, loadbox_runs_to_its_end});
  for (const fault_row& r : rows) check_row(r);
}

// The message of a console that cannot be written goes to standard error.
TEST(BrokenFiles, AConsoleOnAFullDiskEndsTheRunWithError38) {
  for (const program* p : all_programs)
    check_row({*p, full_disk, "", false, 38,
               {error(*p, 38, "error during write, console (standard output): " + reason(ENOSPC))}},
              "/dev/full");
}
