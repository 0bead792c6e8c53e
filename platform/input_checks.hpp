// Checks of values read from the input files. A value the model cannot run
// with ends the run with one line naming the file, the record, the field and
// the value (exit status 2), before anything is derived from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io.hpp"

namespace platform {

// Shortest text of a real that reads back as the same double.
std::string real_text(double v);

// Where the values under check were read, as a refusal names it: the file and
// the record ("Vorlandeck.inp, record 38").
struct input_site {
  io_context& io;
  std::string where;
};

// "<where>: <field> = <value>, but <need>".
[[noreturn]] void reject_value(const input_site& at, std::string_view field, std::string_view value,
                               std::string_view need);

// A finite real.
void require_finite(const input_site& at, std::string_view field, double v);
// Every real target of one read is finite (fields named by their position).
void require_finite_reals(const input_site& at, const std::vector<in_ref>& targets);
// A magnitude: finite and above 0.
void require_positive(const input_site& at, std::string_view field, double v, std::string_view what);
// lo <= v <= hi (a value that is not a number fails too).
void require_within(const input_site& at, std::string_view field, double v, double lo, double hi,
                    std::string_view need);
// lo < v <= hi.
void require_above_up_to(const input_site& at, std::string_view field, double v, double lo, double hi,
                         std::string_view need);

// A count formed from 32-bit counts in exact arithmetic fits a 32-bit integer.
constexpr bool fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
void require_fits32(const input_site& at, std::string_view field, std::int64_t v, std::string_view what);

}  // namespace platform
