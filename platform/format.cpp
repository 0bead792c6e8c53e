// Output records: the free-format rules (fixed column widths, 15 significant
// digits, wrapping at 80 columns) and the fixed layouts (Iw, Fw.d, Ew.d, Aw,
// nX, TRn, /, quoted texts, repeat counts, groups, reversion).
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/layout.hpp"

namespace platform {

namespace {

// Does not return, so callers need no exit path after it; the message quotes the layout text, then
// the reason.
[[noreturn]] void bad_layout(std::string_view layout, const char* why) {
  throw std::invalid_argument("record layout " + std::string(layout) + ": " + why);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Moves i past the digits it reads and gives 0 when there is none, so callers test for a digit
// first. The limit is checked after each digit, so v is at most 10000009 when it throws and cannot
// overflow.
int read_number(std::string_view s, std::size_t& i) {
  long v = 0;
  while (i < s.size() && is_digit(s[i])) {
    v = v * 10 + (s[i] - '0');
    if (v > 1000000) bad_layout(s, "number too large");
    ++i;
  }
  return static_cast<int>(v);
}

void skip_blanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// A count of zero or less writes nothing; without the test a negative n would turn into a huge
// unsigned length.
void put_blanks(std::string& out, int n) {
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

void put_stars(std::string& out, int w) {
  if (w > 0) out.append(static_cast<std::size_t>(w), '*');
}

// Right-aligns s in w columns, or fills them with asterisks.
void put_right(std::string& out, std::string_view s, int w) {
  // A text of exactly w characters still fits. Only a longer one becomes asterisks, so a number is
  // never cut to a wrong but plausible value.
  if (static_cast<int>(s.size()) > w) {
    put_stars(out, w);
    return;
  }
  put_blanks(out, w - static_cast<int>(s.size()));
  out.append(s);
}

// Takes the long word only where it fits: 8 columns for Infinity, 9 with the minus sign. Narrower
// fields get the short form, and put_right turns that into asterisks when even it is too wide.
void put_nonfinite(std::string& out, double v, int w) {
  if (std::isnan(v)) {
    put_right(out, "NaN", w);
  } else if (v > 0) {
    put_right(out, w >= 8 ? "Infinity" : "Inf", w);
  } else {
    put_right(out, w >= 9 ? "-Infinity" : "-Inf", w);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout parsing.

parsed_layout parse_layout(std::string_view layout) {
  parsed_layout p;
  p.source = std::string(layout);
  std::string_view s = layout;

  // Strip the outer parentheses when they enclose the whole layout.
  std::size_t i = 0;
  skip_blanks(s, i);
  std::size_t last = s.find_last_not_of(" \t");
  if (i < s.size() && s[i] == '(' && last != std::string_view::npos && s[last] == ')') {
    // Finds the parenthesis that closes the first one, ignoring those inside quoted texts. In
    // (I3),(I4) the first group closes before the end, so nothing is stripped and both stay
    // groups. Stripping matters for reversion, which would otherwise take the outer pair for a
    // group.
    int depth = 0;
    std::size_t close = std::string_view::npos;
    char quote = 0;
    for (std::size_t k = i; k <= last; ++k) {
      char c = s[k];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0) {
        close = k;
        break;
      }
    }
    if (close == last) s = s.substr(i + 1, last - i - 1);
  }

  // Indices in p.ops of the groups still open, innermost last.
  std::vector<std::size_t> open;
  bool have_top_group = false;
  // Starts again at 0 because s may now be the shortened text between the outer parentheses.
  i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    bool has_count = is_digit(s[i]);
    int count = has_count ? read_number(s, i) : 1;
    skip_blanks(s, i);
    if (i >= s.size()) bad_layout(layout, "count without a field");
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    layout_op op{};
    op.rep = count;
    if (has_count && count < 1) bad_layout(layout, "repeat count below 1");
    switch (c) {
      case '(':
        ++i;
        op.kind = layout_op::group_begin;
        if (open.empty()) {
          // Overwritten at each group that is not inside another, so the last such group wins. It
          // points at the group_begin op, so the repeat count applies again on reversion. In
          // (I3,2(F5.1),(I4)) the ops are I3, begin, F5.1, end, begin, and revert is 4.
          p.revert = p.ops.size();
          have_top_group = true;
        }
        open.push_back(p.ops.size());
        // Tested after the push, so exactly max_group_depth levels are allowed; stripped outer
        // parentheses do not count.
        if (open.size() > max_group_depth) bad_layout(layout, "groups nested too deep");
        p.ops.push_back(op);
        continue;
      case ')': {
        ++i;
        if (open.empty() || has_count) bad_layout(layout, "unbalanced parenthesis");
        op.kind = layout_op::group_end;
        // Links the pair both ways: the end op holds the index of its begin, and the begin op the
        // index its end is about to take. The second link must be set before the end op is pushed.
        op.match = static_cast<int>(open.back());
        p.ops[open.back()].match = static_cast<int>(p.ops.size());
        open.pop_back();
        p.ops.push_back(op);
        continue;
      }
      case '"':
      case '\'': {
        if (has_count) bad_layout(layout, "count before a quoted text");
        const char quote = s[i++];
        op.kind = layout_op::literal;
        // All quoted texts share one string, p.literals; the op keeps only the offset and, in w,
        // the length after doubled quotes are merged. 'it''s' is stored as it's with w = 4.
        op.literal_at = p.literals.size();
        bool closed = false;
        while (i < s.size()) {
          if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {  // a doubled quote stands for one
              p.literals.push_back(quote);
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          p.literals.push_back(s[i++]);
        }
        if (!closed) bad_layout(layout, "unterminated quoted text");
        op.w = static_cast<int>(p.literals.size() - op.literal_at);
        op.rep = 1;
        p.ops.push_back(op);
        continue;
      }
      // Keeps its repeat count, so 3/ makes append_fixed write three line ends.
      case '/':
        ++i;
        op.kind = layout_op::newline;
        p.ops.push_back(op);
        continue;
      case 'X':
        ++i;
        op.kind = layout_op::skip;
        // The count before X is a width, not a repetition: 5X becomes a single skip of 5 columns,
        // and a bare X a skip of 1.
        op.w = count;
        op.rep = 1;
        p.ops.push_back(op);
        continue;
      case 'T': {
        ++i;
        if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != 'R' || has_count)
          bad_layout(layout, "only TRn moves are supported");
        ++i;
        if (i >= s.size() || !is_digit(s[i])) bad_layout(layout, "TR without a column count");
        // A move to the right is the same op as nX, so TR5 and 5X behave alike.
        op.kind = layout_op::skip;
        op.w = read_number(s, i);
        op.rep = 1;
        p.ops.push_back(op);
        continue;
      }
      case 'I':
      case 'F':
      case 'E':
      case 'A': {
        ++i;
        op.kind = c == 'I' ? layout_op::int_field
                  : c == 'F' ? layout_op::fixed_field
                  : c == 'E' ? layout_op::exp_field
                             : layout_op::text_field;
        if (i < s.size() && is_digit(s[i])) {
          op.w = read_number(s, i);
          // An explicit width of 0 is refused, because put_item reads w = 0 as a text field as
          // wide as its text.
          if (op.w < 1) bad_layout(layout, "field width below 1");
        } else if (c != 'A') {
          bad_layout(layout, "numeric field without a width");
        }
        if (c == 'F' || c == 'E') {
          // An exponent width is not supported: in E10.3E2 the trailing E2 is parsed as a field of
          // its own and fails here for lack of a point.
          if (i >= s.size() || s[i] != '.') bad_layout(layout, "real field without .d");
          ++i;
          if (i >= s.size() || !is_digit(s[i])) bad_layout(layout, "real field without .d");
          op.d = read_number(s, i);
        }
        p.has_data = true;
        p.ops.push_back(op);
        continue;
      }
      default:
        bad_layout(layout, "unknown field");
    }
  }
  if (!open.empty()) bad_layout(layout, "unbalanced parenthesis");
  // Without groups the whole layout is used again for the items left over.
  if (!have_top_group) p.revert = 0;
  return p;
}

// Parses each distinct layout text once. The key is the exact text, so layouts that differ by a
// blank are kept apart; a layout that fails to parse throws before anything is stored.
const parsed_layout& record_cache::get(std::string_view layout) {
  auto it = layouts.find(layout);
  if (it == layouts.end()) it = layouts.emplace(std::string(layout), parse_layout(layout)).first;
  return it->second;
}

// ---------------------------------------------------------------------------
// Fields.

void put_int(std::string& out, std::int32_t v, int w) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  std::array<char, 16> buf;
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  put_right(out, std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), w);
}

void put_fixed(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    put_nonfinite(out, v, w);
    return;
  }
  // Values too wide for any field are rejected before converting.
  if (std::fabs(v) >= 1e30 || d > 200) {
    put_stars(out, w);
    return;
  }
  // With the limits above, the longest text is a sign, 30 digits, the point and 200 decimals, 232
  // characters. The conversion is denied the last byte so that the point added for d = 0 has room.
  std::array<char, 256> buf;
  auto r = std::to_chars(buf.data(), buf.data() + buf.size() - 1, v, std::chars_format::fixed, d);
  if (r.ec != std::errc()) {
    put_stars(out, w);
    return;
  }
  char* end = r.ptr;
  if (d == 0) *end++ = '.';  // the point is always written
  std::string_view s(buf.data(), static_cast<std::size_t>(end - buf.data()));
  if (static_cast<int>(s.size()) > w) {
    // The zero before the point is optional: drop it when that makes it fit.
    bool neg = s[0] == '-';
    std::size_t z = neg ? 1 : 0;
    // Only done when one column is missing: -0.25 in F4.2 is written as -.25, while in F3.2 it
    // becomes asterisks.
    if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.' && static_cast<int>(s.size()) - 1 == w) {
      if (neg) out.push_back('-');
      out.append(s.substr(z + 1));
      return;
    }
    put_stars(out, w);
    return;
  }
  put_right(out, s, w);
}

// Writes the form 0.dddE+xx with d significant digits. For 1250 and d = 3 the conversion gives
// 1.25e+03, so the digits are 125, the exponent 3 + 1 = 4 and the text 0.125E+04; a width of 8
// gives .125E+04.
void put_exp(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    put_nonfinite(out, v, w);
    return;
  }
  if (d < 1 || d > 100) {
    put_stars(out, w);
    return;
  }
  std::array<char, 160> buf;
  std::array<char, 128> digits;
  // Taken from the sign bit, so a negative zero keeps its minus.
  bool neg = std::signbit(v);
  int e = 0;
  if (v == 0.0) {
    std::memset(digits.data(), '0', static_cast<std::size_t>(d));
  } else {
    // d significant digits: one before the point in C's form, all after it here.
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::scientific, d - 1);
    const char* p = buf.data();
    digits[0] = *p++;
    int k = 1;
    // For d = 1 the converted text has no point to skip.
    if (*p == '.') ++p;
    while (*p != 'e') digits[static_cast<std::size_t>(k++)] = *p++;
    ++p;  // 'e'
    int x = 0;
    // from_chars accepts a minus but not a plus, so the plus is stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, r.ptr, x);
    e = x + 1;
  }
  // Sign, "0.", the digits, then the exponent: E and two digits, or three
  // digits without the E beyond 99.
  char* q = buf.data();
  if (neg) *q++ = '-';
  char* zero = q;
  *q++ = '0';
  *q++ = '.';
  std::memcpy(q, digits.data(), static_cast<std::size_t>(d));
  q += d;
  // Both exponent forms take four characters, so the field's length does not depend on the
  // exponent's size. Three digits are enough for a double.
  int ae = e < 0 ? -e : e;
  if (ae <= 99) {
    *q++ = 'E';
    *q++ = e < 0 ? '-' : '+';
    *q++ = static_cast<char>('0' + ae / 10);
    *q++ = static_cast<char>('0' + ae % 10);
  } else {
    *q++ = e < 0 ? '-' : '+';
    *q++ = static_cast<char>('0' + ae / 100);
    *q++ = static_cast<char>('0' + (ae / 10) % 10);
    *q++ = static_cast<char>('0' + ae % 10);
  }
  std::string_view s(buf.data(), static_cast<std::size_t>(q - buf.data()));
  if (static_cast<int>(s.size()) == w + 1) {
    // Drop the optional zero before the point.
    std::memmove(zero, zero + 1, static_cast<std::size_t>(q - zero - 1));
    // The text moved one place left inside buf, so the view must lose its stale last character.
    s = std::string_view(buf.data(), s.size() - 1);
  }
  put_right(out, s, w);
}

// Fills 24 columns in either form: a fixed number right-aligned in 19 followed by 5 blanks, or the
// exponent form right-aligned in 24.
void put_free_real(std::string& out, double v) {
  if (!std::isfinite(v)) {
    put_nonfinite(out, v, 24);
    return;
  }
  std::array<char, 64> buf;
  int x = 0;
  // Zero skips the fixed form and is written as 0.000000000000000E+000.
  if (v != 0.0) {
    // The decimal exponent of the value shown with 15 significant digits.
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 14);
    const char* p = static_cast<const char*>(std::memchr(buf.data(), 'e', static_cast<std::size_t>(r.ptr - buf.data())));
    ++p;
    std::from_chars(*p == '+' ? p + 1 : p, r.ptr, x);
    // The exponent comes from the rounded text, so a value that rounds up to 0.1 counts as 0.1.
    // With 14 - x decimals, 15 significant digits remain: 2.5 has x = 0 and gets 14 decimals, 0.5
    // has x = -1 and gets 15. At x = 14 there are no decimals and the point is added by hand.
    if (x >= -1 && x <= 14) {
      auto f = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 14 - x);
      char* end = f.ptr;
      if (x == 14) *end++ = '.';
      std::string_view s(buf.data(), static_cast<std::size_t>(end - buf.data()));
      put_right(out, s, 19);
      put_blanks(out, 5);
      return;
    }
  }
  // Exponent form: one digit, the point, 15 digits, E, sign, three digits.
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 15);
  char* e = static_cast<char*>(std::memchr(buf.data(), 'e', static_cast<std::size_t>(r.ptr - buf.data())));
  int ex = 0;
  // The exponent must be read before the lines below overwrite it in place with its three-digit
  // form.
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, ex);
  char* q = e;
  *q++ = 'E';
  *q++ = ex < 0 ? '-' : '+';
  int ae = ex < 0 ? -ex : ex;
  *q++ = static_cast<char>('0' + ae / 100);
  *q++ = static_cast<char>('0' + (ae / 10) % 10);
  *q++ = static_cast<char>('0' + ae % 10);
  put_right(out, std::string_view(buf.data(), static_cast<std::size_t>(q - buf.data())), 24);
}

// ---------------------------------------------------------------------------
// Records.

void append_free(std::string& out, const std::vector<out_item>& items) {
  constexpr std::size_t max_columns = 80;
  // out may already hold earlier records, so columns are counted from here and not from the start
  // of the string.
  std::size_t start = out.size();
  bool any = false;
  bool prev_text = false;
  for (const out_item& it : items) {
    std::size_t width = 0;
    bool sep = false;
    switch (it.kind) {
      case out_item::integer: width = 12; break;
      case out_item::real: width = 24; break;
      case out_item::logical: width = 2; break;
      case out_item::text:
        // A text is set off by a blank only after a non-text item; neighbouring texts run
        // together.
        sep = any && !prev_text;
        width = it.s.size() + (sep ? 1 : 0);
        break;
    }
    if (!any) {
      out.push_back(' ');
    } else if (out.size() - start + width > max_columns) {
      // The leading blank counts as a column: six integers use 1 + 6 x 12 = 73, and a seventh
      // would reach 85, so it starts a new line. An item is never split, so a text longer than a
      // line stands whole.
      out.push_back('\n');
      start = out.size();
      out.push_back(' ');
      // The new line's leading blank already separates the text.
      sep = false;
    }
    switch (it.kind) {
      case out_item::integer: put_int(out, it.i, 12); break;
      case out_item::real: put_free_real(out, it.d); break;
      case out_item::logical:
        out.push_back(' ');
        out.push_back(it.b ? 'T' : 'F');
        break;
      case out_item::text:
        if (sep) out.push_back(' ');
        out.append(it.s);
        break;
    }
    any = true;
    prev_text = it.kind == out_item::text;
  }
  out.push_back('\n');
}

namespace {

// n counts from 0, the message from 1.
[[noreturn]] void bad_item(const parsed_layout& layout, std::size_t n, const char* why) {
  throw std::invalid_argument("record layout " + layout.source + ": item " + std::to_string(n + 1) + " " + why);
}

void put_item(std::string& out, const parsed_layout& layout, const layout_op& op, const out_item& it,
              std::size_t n) {
  switch (op.kind) {
    case layout_op::int_field:
      if (it.kind != out_item::integer) bad_item(layout, n, "is not an integer for an I field");
      put_int(out, it.i, op.w);
      break;
    case layout_op::fixed_field:
    case layout_op::exp_field: {
      double v;
      if (it.kind == out_item::real) v = it.d;
      else if (it.kind == out_item::integer) v = it.i;  // exact: an integer constant such as 0
      else bad_item(layout, n, "is not a number for a real field");
      if (op.kind == layout_op::fixed_field) put_fixed(out, v, op.w, op.d);
      else put_exp(out, v, op.w, op.d);
      break;
    }
    case layout_op::text_field: {
      if (it.kind != out_item::text) bad_item(layout, n, "is not a text for an A field");
      if (op.w == 0) {
        // Unlike numbers, a text that is too long is cut to its first w characters instead of
        // becoming asterisks; a shorter one is right-aligned.
        out.append(it.s);
      } else if (static_cast<int>(it.s.size()) >= op.w) {
        out.append(it.s.substr(0, static_cast<std::size_t>(op.w)));
      } else {
        put_blanks(out, op.w - static_cast<int>(it.s.size()));
        out.append(it.s);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Runs the ops with pc as position while items are consumed in order. With (I3,2(F5.1)) and four
// items, the first line takes three; the second starts again at the group and ends after the
// fourth.
void append_fixed(std::string& out, const parsed_layout& layout, const std::vector<out_item>& items) {
  group_walk groups;
  std::size_t item = 0;
  const std::size_t n = items.size();
  const std::vector<layout_op>& ops = layout.ops;
  // Held back until something is written after them, so skips at the end of a line leave no
  // trailing blanks.
  int pending = 0;  // blanks of nX/TRn not yet written
  std::size_t pc = 0;
  bool data_since_revert = false;
  while (true) {
    if (pc == ops.size()) {
      if (item >= n) break;
      // A pass that used no item would repeat for ever, so it is an error.
      if (!data_since_revert) bad_item(layout, item, "has no field left in the layout");
      out.push_back('\n');
      pending = 0;
      pc = layout.revert;
      // Reversion starts outside all groups, so no repeat state of the finished pass may remain.
      groups.depth = 0;
      data_since_revert = false;
      continue;
    }
    const layout_op& op = ops[pc];
    switch (op.kind) {
      case layout_op::group_begin:
        // pc is not stepped here or at the group's end: group_walk chooses the next op, since a
        // group may have to run again.
        groups.enter(pc, op.rep);
        break;
      case layout_op::group_end:
        groups.leave(pc);
        break;
      case layout_op::newline:
        out.append(static_cast<std::size_t>(op.rep), '\n');
        pending = 0;
        ++pc;
        break;
      case layout_op::skip:
        pending += op.w;
        ++pc;
        break;
      case layout_op::literal:
        put_blanks(out, pending);
        pending = 0;
        out.append(layout.literals, op.literal_at, static_cast<std::size_t>(op.w));
        ++pc;
        break;
      default:
        for (int r = 0; r < op.rep; ++r) {
          // The record ends at the first data field without an item. Texts before that field are
          // still written, later ones are not: (I3," a ",I3," b") with only 7 gives the 7 and the
          // a.
          if (item >= n) goto done;
          put_blanks(out, pending);
          pending = 0;
          put_item(out, layout, op, items[item], item);
          ++item;
          data_since_revert = true;
        }
        ++pc;
        break;
    }
  }
done:
  out.push_back('\n');
}

namespace {

// Needs a line end after the last record, which append_free and append_fixed both write; without
// it find returns npos, e + 1 wraps to 0 and the loop starts over. Empty records are kept as empty
// strings.
std::vector<std::string> split_records(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    lines.emplace_back(text, b, e - b);
    b = e + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> format_free(const std::vector<out_item>& items) {
  std::string text;
  append_free(text, items);
  return split_records(text);
}

// Parses the layout on each call, without the record_cache.
std::vector<std::string> format_fixed(std::string_view layout, const std::vector<out_item>& items) {
  std::string text;
  append_fixed(text, parse_layout(layout), items);
  return split_records(text);
}

}  // namespace platform
