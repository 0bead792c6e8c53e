// Record layouts in the usual notation, parsed once into a flat list of
// operations, and the field formatters shared by the record writers.
// Internal to the platform layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io.hpp"

namespace platform {

struct layout_op {
  enum kind_t : std::uint8_t {
    int_field,    // Iw
    fixed_field,  // Fw.d
    exp_field,    // Ew.d
    text_field,   // A or Aw (w = 0: the text's own length)
    skip,         // nX, TRn (w = columns)
    newline,      // /
    literal,      // a quoted text: literal_at .. literal_at + w in the layout's text pool
    group_begin,  // rep = repeat count, match = index of the group's end
    group_end,    // match = index of the group's begin
  } kind;
  int rep = 1;
  int w = 0;
  int d = 0;
  int match = 0;
  std::size_t literal_at = 0;

  bool is_data() const {
    return kind == int_field || kind == fixed_field || kind == exp_field || kind == text_field;
  }
};

struct parsed_layout {
  std::string source;
  std::vector<layout_op> ops;
  std::string literals;    // the quoted texts, one after another
  std::size_t revert = 0;  // where the layout starts again when items remain
  bool has_data = false;
};

// Groups nest at most this deep (the parser refuses deeper ones).
constexpr std::size_t max_group_depth = 16;

// The open repeat groups of a layout being written or read: the operations of
// a group run rep times before the walk goes on past the group's end.
struct group_walk {
  struct frame {
    std::size_t begin;
    int left;
  };
  std::array<frame, max_group_depth + 1> stack;
  std::size_t depth = 0;

  // pc at a group_begin of repeat count rep, or at a group_end: pc moves on
  // to the next operation to run.
  void enter(std::size_t& pc, int rep) {
    stack[depth++] = frame{pc, rep};
    ++pc;
  }
  void leave(std::size_t& pc) {
    if (--stack[depth - 1].left > 0) {
      pc = stack[depth - 1].begin + 1;
    } else {
      --depth;
      ++pc;
    }
  }
};

// Parses a layout such as "(I10, 3(F12.5,1X), /, TR10, \"time =\", E12.4)".
// A malformed layout is a fault of the program: std::invalid_argument.
parsed_layout parse_layout(std::string_view layout);

// Parsed layouts of a run, kept by their text, and a scratch record buffer.
struct record_cache {
  std::map<std::string, parsed_layout, std::less<>> layouts;
  std::string buffer;
  std::string token;
  const parsed_layout& get(std::string_view layout);
};

// Appends the records of a free-format output to out, each ended by '\n'.
void append_free(std::string& out, const std::vector<out_item>& items);
// Appends the records of a fixed-layout output to out, each ended by '\n'.
void append_fixed(std::string& out, const parsed_layout& layout, const std::vector<out_item>& items);

// Single fields, appended to out (asterisks over the width when the value does not fit).
void put_int(std::string& out, std::int32_t v, int w);
void put_fixed(std::string& out, double v, int w, int d);
void put_exp(std::string& out, double v, int w, int d);
void put_free_real(std::string& out, double v);

}  // namespace platform
