// Input records: free-format values over records, slashes, repeats, nulls,
// logicals and texts; the restart file's fixed columns; conversion errors and
// end of file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io.hpp"
#include "support/test_support.hpp"

using platform::in_ref;
using testing_support::scratch_dir;
using testing_support::write_file;

namespace {

constexpr int deck_unit = 55;

std::string pad20(const std::string& s) { return s + std::string(20 - s.size(), ' '); }

// A deck file with the given text, opened on unit 55 with status old.
struct deck {
  std::ostringstream console;  // outlives the context that writes to it
  platform::io_context io;
  std::string path;
  deck(const std::string& name, const std::string& text) {
    io.out = &console;
    io.exit_on_end = false;
    path = scratch_dir("input_records_" + name) + "/deck.inp";
    write_file(path, text);
    platform::open_unit(io, deck_unit, path, platform::file_status::old_file);
  }
  void read(const std::vector<in_ref>& targets) { platform::read_free(io, deck_unit, targets); }
  // The exit status of a read that must end the run.
  int failing_read(const std::vector<in_ref>& targets) {
    try {
      read(targets);
    } catch (const platform::run_ended& e) {
      return e.status;
    }
    return 0;
  }
};

}  // namespace

TEST(FreeInput, SeparatorsRecordsAndLeftovers) {
  // Blanks, tabs and commas separate; a read goes on into the next records.
  deck d("separators", "1,2\t3\n  4\n\n5 6 7 8\n9\n");
  std::int32_t a = 0, b = 0, c = 0, e = 0, f = 0;
  d.read({a, b, c, e, f});
  EXPECT_EQ((std::vector<int>{a, b, c, e, f}), (std::vector<int>{1, 2, 3, 4, 5}));
  // Each read starts at a new record: 6 7 8 are left unread.
  d.read({a});
  EXPECT_EQ(a, 9);
}

TEST(FreeInput, SlashNullsAndRepeats) {
  deck d("slash", "1 / 5\n6,,8\n2*, 4\n3*2.5 7\n2*'ab c' x\n1\n2/ 3\n");
  std::int32_t a = -7, b = -7, c = -7;
  d.read({a, b, c});
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, -7, -7}));
  a = b = c = -7;
  d.read({a, b, c});  // two commas with nothing between: a null value
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{6, -7, 8}));
  a = b = c = -7;
  d.read({a, b, c});  // r* gives r nulls
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{-7, -7, 4}));
  double x = 0, y = 0, z = 0;
  std::int32_t k = 0;
  d.read({x, y, z, k});
  EXPECT_EQ((std::vector<double>{x, y, z, double(k)}), (std::vector<double>{2.5, 2.5, 2.5, 7.0}));
  std::string s1, s2, s3;
  d.read({s1, s2, s3});
  EXPECT_EQ(s1, pad20("ab c"));
  EXPECT_EQ(s2, pad20("ab c"));
  EXPECT_EQ(s3, pad20("x"));
  // A slash on a following record also ends the read.
  a = b = c = k = -7;
  d.read({a, b, c, k});
  EXPECT_EQ((std::vector<int>{a, b, c, k}), (std::vector<int>{1, 2, -7, -7}));
}

TEST(FreeInput, NumbersAndLogicals) {
  deck d("numbers", "1 1.5 -2.5e3 1.0D-2 .5 5. +7 1.5E+300 -0 1e-400\n"
                    "T F .TRUE. .false. t f .T Tomato\n"
                    "-2147483648 2147483647 +12\n");
  std::vector<double> r(10, -1.0);
  d.read({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]});
  EXPECT_EQ(r, (std::vector<double>{1.0, 1.5, -2500.0, 0.01, 0.5, 5.0, 7.0, 1.5e300, 0.0, 0.0}));
  bool l[8] = {};
  d.read({l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]});
  EXPECT_EQ((std::vector<bool>(l, l + 8)), (std::vector<bool>{true, false, true, false, true, false, true, true}));
  std::int32_t i = 0, j = 0, k = 0;
  d.read({i, j, k});
  EXPECT_EQ(i, -2147483647 - 1);
  EXPECT_EQ(j, 2147483647);
  EXPECT_EQ(k, 12);
}

// A real is rounded from all its digits, however many: the digits far past
// the 17th decide a value that lies next to a halfway point.
TEST(FreeInput, LongNumbersAreCorrectlyRounded) {
  const std::string zeros90(90, '0');
  const std::string half_above_one = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
  struct row {
    std::string text;
    double value;
  };
  const std::vector<row> rows = {
      {"9007199254740993.", 9007199254740992.0},  // 2^53 + 1, halfway: to even
      {"9007199254740993." + zeros90 + "1", 9007199254740994.0},
      {"9007199254740993" + zeros90 + "1E-91", 9007199254740994.0},
      {"-9007199254740993" + zeros90 + "1D-91", -9007199254740994.0},
      {half_above_one, 1.0},
      {half_above_one + std::string(60, '0') + "1", std::nextafter(1.0, 2.0)},
      {"0." + std::string(300, '0') + "5E300", 0.5},
  };
  for (const row& r : rows) {
    deck d("long_numbers", r.text + "\n");
    double x = 0;
    d.read({x});
    EXPECT_EQ(x, r.value) << r.text;
  }
}

TEST(FreeInput, Texts) {
  deck d("texts",
         "'a b, c' \"d/e\" 'it''s'\n"
         "abc,def/ghi\n"
         "abcdefghijklmnopqrstuvwxyz 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'\n"
         "listing.out\r\n");
  std::string a, b, c;
  d.read({a, b, c});
  EXPECT_EQ(a, pad20("a b, c"));
  EXPECT_EQ(b, pad20("d/e"));
  EXPECT_EQ(c, pad20("it's"));
  a = b = "zz";
  c = "zz";
  d.read({a, b, c});  // bare texts end at a comma or a slash
  EXPECT_EQ(a, pad20("abc"));
  EXPECT_EQ(b, pad20("def"));
  EXPECT_EQ(c, "zz");
  d.read({a, in_ref(b, 10)});
  EXPECT_EQ(a, "abcdefghijklmnopqrst");  // a longer text keeps its first 20
  EXPECT_EQ(b, "ABCDEFGHIJ");
  d.read({a});  // a carriage return ends the record too
  EXPECT_EQ(a, pad20("listing.out"));
}

TEST(FreeInput, UnreadableValuesEndTheRunWithError64) {
  struct row {
    const char* text;
    in_ref::kind_t kind;
  };
  const std::vector<row> rows = {
      {"1.5", in_ref::integer}, {"1e3", in_ref::integer}, {"abc", in_ref::integer},
      {"2147483648", in_ref::integer}, {"'7'", in_ref::integer}, {"1.2.3", in_ref::real},
      {"x", in_ref::real},      {"1e", in_ref::real},     {"1e999", in_ref::real},
      {"1", in_ref::logical},   {"0*5", in_ref::integer},
  };
  for (const row& r : rows) {
    deck d("conversion", std::string(r.text) + "\n");
    std::int32_t i = 0;
    double x = 0;
    bool l = false;
    std::vector<in_ref> t;
    if (r.kind == in_ref::integer) t.emplace_back(i);
    if (r.kind == in_ref::real) t.emplace_back(x);
    if (r.kind == in_ref::logical) t.emplace_back(l);
    EXPECT_EQ(d.failing_read(t), 64) << r.text;
    EXPECT_NE(d.console.str().find("input conversion error, unit 55, file " + d.path), std::string::npos) << r.text;
    EXPECT_NE(d.console.str().find("record 1: \""), std::string::npos) << d.console.str();
  }
}

TEST(FreeInput, EndOfFileEndsTheRunWithError24) {
  std::int32_t a = 0, b = 0, c = 0;
  deck short_record("eof_short", "1 2");  // last record without a newline
  EXPECT_EQ(short_record.failing_read({a, b, c}), 24);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(platform::unit_is_open(short_record.io, deck_unit));

  deck empty("eof_empty", "");
  EXPECT_EQ(empty.failing_read({a}), 24);

  deck past("eof_past", "1\n");
  past.read({a});
  EXPECT_EQ(past.failing_read({a}), 24);
  EXPECT_NE(past.console.str().find("end-of-file during read, unit 55, file " + past.path), std::string::npos);
  EXPECT_NE(past.console.str().find("after record 1"), std::string::npos);
}

// The restart file's wall records: (I10, 3F10.5).
TEST(FixedInput, RestartColumns) {
  // Fields of 10 columns each.
  deck d("fixed",
         "         7" "   1.25000" "     12345" "    -25000\n"  // no point: last five digits after it
         "  1 2 3   " "        12" "   1.5E+02" "      -0.5\n"  // blanks ignored; exponent
         "         3" "   2.50000\n"                            // short record: blank fields read as 0
         "        -4" "  -0.00001" " .5       \n"
         "       abc\n");
  std::int32_t n = 0;
  double x = 1, y = 1, z = 1;
  const char* layout = "(I10, 3F10.5)";
  platform::read_fixed(d.io, deck_unit, layout, {n, x, y, z});
  EXPECT_EQ(n, 7);
  EXPECT_EQ(x, 1.25);
  EXPECT_EQ(y, 0.12345);
  EXPECT_EQ(z, -0.25);
  platform::read_fixed(d.io, deck_unit, layout, {n, x, y, z});
  EXPECT_EQ(n, 123);
  EXPECT_EQ(x, 0.00012);
  EXPECT_EQ(y, 150.0);
  EXPECT_EQ(z, -0.5);
  platform::read_fixed(d.io, deck_unit, layout, {n, x, y, z});
  EXPECT_EQ(n, 3);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(z, 0.0);
  platform::read_fixed(d.io, deck_unit, layout, {n, x, y, z});
  EXPECT_EQ(n, -4);
  EXPECT_EQ(x, -0.00001);
  EXPECT_EQ(y, 0.5);
  EXPECT_EQ(z, 0.0);
  try {
    platform::read_fixed(d.io, deck_unit, layout, {n, x, y, z});
    ADD_FAILURE() << "an unreadable integer field must end the run";
  } catch (const platform::run_ended& e) {
    EXPECT_EQ(e.status, 64);
  }
}

TEST(FixedInput, TextLines) {
  deck d("text_lines", "FRAME TITLE\nnode coordinates follow here and more\n");
  std::string line;
  platform::read_text_line(d.io, deck_unit, line, 20);
  EXPECT_EQ(line, pad20("FRAME TITLE"));
  platform::read_text_line(d.io, deck_unit, line, 10);
  EXPECT_EQ(line, "node coord");
  try {
    platform::read_text_line(d.io, deck_unit, line, 10);
    ADD_FAILURE() << "a read past the end must end the run";
  } catch (const platform::run_ended& e) {
    EXPECT_EQ(e.status, 24);
  }
}

// Targets left when the layout ends are read from the next record, with the
// layout started again.
TEST(FixedInput, LayoutReusedOnFollowingRecords) {
  deck d("fixed_reversion", "  1  2\n  3  4\n  5\nabcdefgh\nxy\n");
  std::int32_t v[5] = {};
  platform::read_fixed(d.io, deck_unit, "(2I3)", {v[0], v[1], v[2], v[3], v[4]});
  EXPECT_EQ((std::vector<int>(v, v + 5)), (std::vector<int>{1, 2, 3, 4, 5}));
  std::string a, b;
  // A field wider than its text keeps its rightmost characters; a short record is padded.
  platform::read_fixed(d.io, deck_unit, "(A5)", {in_ref(a, 3), in_ref(b, 5)});
  EXPECT_EQ(a, "cde");
  EXPECT_EQ(b, "xy   ");
}
