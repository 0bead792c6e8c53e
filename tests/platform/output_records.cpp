// Output records: free-format fields and wrapping, fixed-layout fields,
// repeat counts, groups, reversion and positioning.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/io.hpp"

using platform::format_fixed;
using platform::format_free;
using platform::out_item;

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

using lines = std::vector<std::string>;

}  // namespace

// One real per record: the record's leading blank, then the 24-column field.
TEST(FreeOutput, RealFields) {
  struct row {
    double v;
    std::string field;
  };
  const std::vector<row> rows = {
      {1.0, blanks(3) + "1.00000000000000" + blanks(5)},
      {0.0, blanks(2) + "0.000000000000000E+000"},
      {-0.00125, " -1.250000000000000E-003"},
      {-2.5, blanks(2) + "-2.50000000000000" + blanks(5)},
      // The lower end of the fixed-point range: 0.1 and what rounds to it.
      {0.1, blanks(2) + "0.100000000000000" + blanks(5)},
      {0.09999999999999999, blanks(2) + "0.100000000000000" + blanks(5)},
      {0.09999999999999, blanks(2) + "9.999999999999000E-002"},
      {-0.1, " -0.100000000000000" + blanks(5)},
      // The upper end: 15 digits before the point, no digit after it.
      {999999999999999.0, blanks(3) + "999999999999999." + blanks(5)},
      {-999999999999999.0, blanks(2) + "-999999999999999." + blanks(5)},
      {1e15, blanks(2) + "1.000000000000000E+015"},
      {12345678901234.5, blanks(3) + "12345678901234.5" + blanks(5)},
      // A single-precision constant widened to double shows its binary value.
      {static_cast<double>(0.6f), blanks(2) + "0.600000023841858" + blanks(5)},
      {1e-5, blanks(2) + "1.000000000000000E-005"},
      {1.5e100, blanks(2) + "1.500000000000000E+100"},
      {-1.5e-200, " -1.500000000000000E-200"},
  };
  for (const row& r : rows) {
    ASSERT_EQ(r.field.size(), 24u) << r.field;
    EXPECT_EQ(format_free({r.v}), lines{" " + r.field}) << r.v;
  }
}

TEST(FreeOutput, IntegersLogicalsAndTexts) {
  struct row {
    std::vector<out_item> items;
    lines expected;
  };
  const std::vector<row> rows = {
      {{42}, {" " + blanks(10) + "42"}},
      {{-2147483647 - 1}, {" " + blanks(1) + "-2147483648"}},
      {{true, false}, {"  T F"}},
      // A blank only between a text and a non-text item before it.
      {{7, "abc"}, {" " + blanks(11) + "7 abc"}},
      {{"abc", 7}, {" abc" + blanks(11) + "7"}},
      {{"ab", "cd"}, {" abcd"}},
      {{true, "x"}, {"  T x"}},
      {{1.0, "x"}, {" " + blanks(3) + "1.00000000000000" + blanks(5) + " x"}},
      // A text keeps its stored length, trailing blanks included.
      {{"pattern   ", 1}, {" pattern   " + blanks(11) + "1"}},
      {{}, {""}},
  };
  for (const row& r : rows) EXPECT_EQ(format_free(r.items), r.expected);
}

// At most 80 columns, the leading blank included; an item that does not fit
// begins a new record, which again begins with a blank.
TEST(FreeOutput, WrapsAtEightyColumns) {
  const std::string i12 = blanks(11) + "1";
  lines six_ints{" " + i12 + i12 + i12 + i12 + i12 + i12};  // 73 columns
  EXPECT_EQ(format_free({1, 1, 1, 1, 1, 1}), six_ints);
  EXPECT_EQ(format_free({1, 1, 1, 1, 1, 1, 1}), (lines{six_ints[0], " " + i12}));

  const std::string one = blanks(3) + "1.00000000000000" + blanks(5);
  const std::string three = " " + one + one + one;  // 73 columns
  // A text of 6 after three reals ends exactly at column 80 (with its blank).
  EXPECT_EQ(format_free({1.0, 1.0, 1.0, "abcdef"}), lines{three + " abcdef"});
  EXPECT_EQ(format_free({1.0, 1.0, 1.0, "abcdefg"}), (lines{three, " abcdefg"}));
  EXPECT_EQ(format_free({1.0, 1.0, 1.0, 1.0, 7}), (lines{three, " " + one + blanks(11) + "7"}));
  // A logical still fits in columns 74-75; a text longer than a record stays whole.
  EXPECT_EQ(format_free({1.0, 1.0, 1.0, true}), lines{three + " T"});
  const std::string long_text(90, 'x');
  EXPECT_EQ(format_free({1, long_text}), (lines{" " + i12, " " + long_text}));
}

TEST(FixedOutput, Fields) {
  struct row {
    const char* layout;
    std::vector<out_item> items;
    std::string expected;
  };
  const std::vector<row> rows = {
      {"(I5)", {42}, "   42"},
      {"(I3)", {-99}, "-99"},
      {"(I3)", {1234}, "***"},
      {"(I2)", {-99}, "**"},
      {"(F8.4)", {3.14159265}, "  3.1416"},
      {"(F8.4)", {-0.00001}, " -0.0000"},  // rounds to zero, keeps its sign
      {"(F6.4)", {0.1234}, "0.1234"},
      {"(F5.4)", {0.1234}, ".1234"},  // no room for the zero before the point
      {"(F6.4)", {-0.1234}, "-.1234"},
      {"(F4.4)", {0.1234}, "****"},
      {"(F6.2)", {1234.5}, "******"},
      {"(F5.0)", {12.0}, "  12."},
      {"(F6.2)", {0}, "  0.00"},  // an integer constant in a real field
      {"(F12.2)", {-1234567.891}, " -1234567.89"},
      {"(E8.2)", {1.2345e6}, "0.12E+07"},
      {"(E8.2)", {-1.2345e6}, "-.12E+07"},
      {"(E7.2)", {-1.2345e6}, "*******"},
      {"(E10.2)", {0.0}, "  0.00E+00"},
      {"(E9.2)", {1.0}, " 0.10E+01"},
      {"(E12.4)", {-9.99996e-3}, " -0.1000E-01"},
      {"(E10.3)", {1.5e100}, " 0.150+101"},
      {"(E10.3)", {2.5e-120}, " 0.250-119"},
      {"(A)", {"hello"}, "hello"},
      {"(A3)", {"hello"}, "hel"},
      {"(A8)", {"hello"}, "   hello"},
      {"(TR10,\"INITIAL PACKING PATTERN: \",A10,/)", {"hexagonal close     "},
       blanks(10) + "INITIAL PACKING PATTERN: hexagonal "},
      {"(TR10,\"time step  dtdem =\",F12.8)", {2.5e-5}, blanks(10) + "time step  dtdem =  0.00002500"},
      {"(\" OverlapC = \",F6.3)", {0.0}, " OverlapC =  0.000"},
      // A field too narrow gets asterisks and the record goes on.
      {"(I2,I3)", {123, 4}, "**  4"},
      {"(6F6.1)", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, "   1.0   2.0   3.0   4.0   5.0   6.0"},
      {"(3(I3,1X))", {1, 2, 3}, "  1   2   3"},
      {"(2(I2,2(I1)))", {1, 2, 3, 4, 5, 6}, " 123 456"},
      {"(I3,5X,I3)", {1, 2}, "  1       2"},
      {"(I3,TR4,\"|\")", {1}, "  1    |"},
      {"(I3,5X)", {1}, "  1"},  // trailing moves write nothing
      {"(I10,\"  cylinder  \",8F9.3)", {3, 1.0, -2.0, 3.0, 4.5, 5.0, 6.0, 7.0, 0.0},
       "         3  cylinder      1.000   -2.000    3.000    4.500    5.000    6.000    7.000    0.000"},
  };
  for (const row& r : rows) {
    lines got = format_fixed(r.layout, r.items);
    ASSERT_FALSE(got.empty()) << r.layout;
    EXPECT_EQ(got[0], r.expected) << r.layout;
  }
}

TEST(FixedOutput, RecordsOfALayout) {
  struct row {
    const char* layout;
    std::vector<out_item> items;
    lines expected;
  };
  const std::vector<row> rows = {
      {"(/,/,TR18,\"SHEAR FLOW\",/)", {}, {"", "", blanks(18) + "SHEAR FLOW", ""}},
      {"(TR10,\"total number of clump                NCL =\",I6,/,/)",
       {747},
       {blanks(10) + "total number of clump                NCL =   747", "", ""}},
      // Processing stops at the first field without an item; texts before it are written.
      {"(3I10, 2F12.2, F12.5)", {1, 2, 3, 4.0, 5.0}, {"         1         2         3        4.00        5.00"}},
      {"(I3,\" a=\",I3,\" b=\",I3)", {1, 2}, {"  1 a=  2 b="}},
      {"(I3)", {}, {""}},
      // Items left when the layout ends: a new record, from the last top-level group.
      {"(I10, 3(I3,1X))", {1, 2, 3, 4, 5, 6, 7, 8}, {"         1  2   3   4", "  5   6   7", "  8"}},
      {"(2I3)", {1, 2, 3, 4, 5}, {"  1  2", "  3  4", "  5"}},
      {"(I2, 2(I3), I4)", {1, 2, 3, 4, 5, 6, 7}, {" 1  2  3   4", "  5  6   7"}},
      {"(I3,/,I3)", {1, 2}, {"  1", "  2"}},
  };
  for (const row& r : rows) EXPECT_EQ(format_fixed(r.layout, r.items), r.expected) << r.layout;
}

// A particle record of the snapshots, computed by hand.
TEST(FixedOutput, SnapshotParticleRecord) {
  std::vector<out_item> items = {12,   -101.25, 3.0,  -0.004, 9.0,     1.5, -2.5, 0.0,
                                 7,    0.126,   -1.0, 0.0,    1234567.0, 0.0, 12.0};
  std::string expected = "        12     -101.25        3.00       -0.00        9.00        1.50       -2.50"
                         "        0.00           7        0.13       -1.00        0.00  1234567.00        0.00"
                         "       12.00";
  EXPECT_EQ(format_fixed("(I10, 7F12.2, I12, 6F12.2)", items), lines{expected});
}

TEST(FixedOutput, FaultsOfTheProgramAreLoud) {
  EXPECT_THROW(format_fixed("(I3", {1}), std::invalid_argument);
  EXPECT_THROW(format_fixed("(F8)", {1.0}), std::invalid_argument);
  EXPECT_THROW(format_fixed("(Q5)", {1}), std::invalid_argument);
  EXPECT_THROW(format_fixed("(I5)", {1.5}), std::invalid_argument);
  EXPECT_THROW(format_fixed("(A5)", {1}), std::invalid_argument);
  EXPECT_THROW(format_fixed("(\"no field\")", {1}), std::invalid_argument);
}

// Writes to a unit and to the console use the same rules.
TEST(FixedOutput, ConsoleRecords) {
  std::ostringstream console;  // outlives the context that writes to it
  platform::io_context io;
  io.out = &console;
  platform::write_fixed(io, platform::console, "(I3,F6.2)", {5, 1.25});
  platform::write_free(io, platform::console, {5, "x"});
  platform::write_line(io, platform::console, "ITIMEfem");
  EXPECT_EQ(console.str(), "  5  1.25\n" + blanks(12) + "5 x\nITIMEfem\n");
}
