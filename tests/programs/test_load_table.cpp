// The load table SleeperForce.txt: 6001 records of (time, load), the load
// kept, each echoed on the console; Force_rail.dat opened afterwards.
#include <gtest/gtest.h>

#include <string>

#include "programs/stages/load_table.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::captured_model;
using testing_support::file_exists;
using testing_support::in_directory;
using testing_support::read_file;
using testing_support::scratch_dir;
using testing_support::split_lines;
using testing_support::write_file;

// Records "t load" with t = (j - 1) * 6e-5 and load = 0.5 j, for j = first..last.
std::string table_records(int first, int last) {
  std::string text;
  for (int j = first; j <= last; ++j)
    text += std::to_string((j - 1) * 6e-5) + " " + std::to_string(0.5 * j) + "\n";
  return text;
}

TEST(LoadTable, Reads6001LoadsKeepingTheSecondValueAndEchoesEach) {
  const std::string dir = scratch_dir("load_table_full");
  // Extra values on a record are ignored; records after the 6001st are not read.
  write_file(dir + "/SleeperForce.txt", "0.0 0.5 99.0\n" + table_records(2, 6001) + "1.0 -7.0\n");
  captured_model cm;
  cm.m.load_table.create(6001, 0.0);
  {
    in_directory here(dir);
    read_load_table(cm.m);
  }
  for (int j : {1, 2, 3000, 6001}) EXPECT_EQ(cm.m.load_table(j), 0.5 * j) << j;

  const auto echo = split_lines(cm.console_text());
  ASSERT_EQ(echo.size(), 6001u);
  EXPECT_EQ(echo[0], "            1  0.500000000000000     ");
  EXPECT_EQ(echo[6000], "         6001   3000.50000000000     ");

  EXPECT_FALSE(platform::unit_is_open(cm.m.io, 58));
  EXPECT_TRUE(platform::unit_is_open(cm.m.io, 228));
  EXPECT_TRUE(file_exists(dir + "/Force_rail.dat"));
}

TEST(LoadTable, RecordWithOneValueTakesTheLoadFromTheNextLine) {
  const std::string dir = scratch_dir("load_table_split");
  write_file(dir + "/SleeperForce.txt", "0.0\n7.5 123.0\n" + table_records(2, 6001));
  captured_model cm;
  cm.m.load_table.create(6001, 0.0);
  {
    in_directory here(dir);
    read_load_table(cm.m);
  }
  EXPECT_EQ(cm.m.load_table(1), 7.5);
  EXPECT_EQ(cm.m.load_table(2), 1.0);
  EXPECT_EQ(cm.m.load_table(6001), 3000.5);
}

// A short table ends the run at the end of the file, naming unit 58 and the
// file; a missing one is created empty by the open and ends the run the same
// way at the first read.
TEST(LoadTable, ShortOrMissingTableEndsTheRunWithEndOfFile) {
  struct bad_table {
    const char* name;
    bool present;
    std::size_t echoed;
  };
  for (const bad_table bt : {bad_table{"load_table_short", true, 6000}, bad_table{"load_table_missing", false, 0}}) {
    const std::string dir = scratch_dir(bt.name);
    if (bt.present) write_file(dir + "/SleeperForce.txt", table_records(1, 6000));
    captured_model cm;
    cm.m.load_table.create(6001, 0.0);
    in_directory here(dir);
    try {
      read_load_table(cm.m);
      ADD_FAILURE() << bt.name << ": the run went on";
    } catch (const platform::run_ended& e) {
      EXPECT_EQ(e.status, 24) << bt.name;
      const std::string out = cm.console_text();
      EXPECT_NE(out.find("end-of-file during read, unit 58, file SleeperForce.txt"), std::string::npos) << out;
      EXPECT_EQ(out.find("         6001 "), std::string::npos) << bt.name;
      if (bt.echoed) {
        EXPECT_NE(out.find("         6000 "), std::string::npos) << bt.name;
      }
    }
    EXPECT_TRUE(file_exists(dir + "/SleeperForce.txt")) << bt.name;
    if (!bt.present) {
      EXPECT_EQ(read_file(dir + "/SleeperForce.txt"), "");
    }
    EXPECT_FALSE(file_exists(dir + "/Force_rail.dat")) << bt.name;
  }
}

}  // namespace

namespace {

// Loads the platen and the load records can carry are kept; beyond them the
// table is refused, naming the record and the value.
TEST(LoadTable, LoadsBeyondThePlatenLoadAreRefused) {
  const struct {
    int record;
    const char* load;
    bool accepted;
  } cases[] = {{1, "1e300", false}, {4000, "-1e30", false}, {6001, "100000000.0", false},
               {2, "99999999.99999", true}, {6001, "-99999999.99999", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.load);
    const std::string dir = scratch_dir("load_table_limit");
    write_file(dir + "/SleeperForce.txt", table_records(1, c.record - 1) + "0.0 " + c.load + "\n" +
                                              table_records(c.record + 1, 6001));
    captured_model cm;
    cm.m.load_table.create(6001, 0.0);
    in_directory here(dir);
    try {
      read_load_table(cm.m);
      EXPECT_TRUE(c.accepted);
      EXPECT_EQ(cm.m.load_table(c.record), std::stod(c.load));
    } catch (const platform::run_ended& e) {
      EXPECT_FALSE(c.accepted) << e.message;
      EXPECT_EQ(e.status, 2);
      EXPECT_NE(e.message.find("SleeperForce.txt, record " + std::to_string(c.record) + ": load = "),
                std::string::npos)
          << e.message;
    }
  }
}

}  // namespace
