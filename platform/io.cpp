// File units, input records, the console and the ways a run ends.
#include "platform/io.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "platform/arrays.hpp"
#include "platform/layout.hpp"

namespace platform {

// An open file slot. Output goes through a buffered FILE*; a file to be read
// is taken into memory whole at its first read and handed out record by record.
struct unit_state {
  std::string name;
  std::FILE* out = nullptr;
  bool created_empty = false;  // a missing file that the opening created
  bool written = false;
  bool loaded = false;
  std::string content;
  std::size_t pos = 0;
  long record = 0;  // records read so far
};

namespace {

namespace fs = std::filesystem;

constexpr std::size_t output_buffer_bytes = 1 << 18;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim_trailing(std::string_view s) {
  std::size_t e = s.find_last_not_of(" \t");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string system_reason(int error) {
  return error != 0 ? std::generic_category().message(error) : std::string("the system gave no reason");
}

std::string unit_and_file(const io_context& io, int unit) {
  if (unit == console) return "console (standard output)";
  auto it = io.units.find(unit);
  return "unit " + std::to_string(unit) + ", file " + (it != io.units.end() ? it->second->name : "unknown");
}

[[noreturn]] void run_time_error(io_context& io, int number, const std::string& what, std::string_view detail);

// The console could not take a record: the run ends at once, its message on
// the error stream.
[[noreturn]] void console_failed(io_context& io, int error) {
  io.console_lost = true;
  run_time_error(io, 38, "error during write, " + unit_and_file(io, console) + ": " + system_reason(error), {});
}

// Console text, checked: a console that cannot be written ends the run.
void console_text(io_context& io, std::string_view text) {
  if (!io.out || io.console_lost) return;
  errno = 0;
  io.out->write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!*io.out) console_failed(io, errno);
}

void console_line(io_context& io, std::string_view line) {
  console_text(io, line);
  console_text(io, "\n");
}

void flush_console(io_context& io) {
  if (!io.out || io.console_lost) return;
  errno = 0;
  io.out->flush();
  if (!*io.out) console_failed(io, errno);
}

// A line of a message that ends the run: on the console while it takes
// records, otherwise on the error stream.
void final_line(io_context& io, std::string_view line) {
  if (io.out && !io.console_lost) {
    io.out->write(line.data(), static_cast<std::streamsize>(line.size()));
    io.out->put('\n');
    io.out->flush();
    if (*io.out) return;
    io.console_lost = true;
  }
  if (io.err) {
    io.err->write(line.data(), static_cast<std::streamsize>(line.size()));
    io.err->put('\n');
    io.err->flush();
  }
}

// Closes every file without looking at the outcome: the run is already
// ending with a status of its own. The console is left alone.
void close_quietly(io_context& io) {
  for (auto& [unit, u] : io.units)
    if (u->out) {
      std::fclose(u->out);
      u->out = nullptr;
    }
  io.units.clear();
}

[[noreturn]] void end_the_run(io_context& io, int status, const std::string& message) {
  close_quietly(io);
  if (io.out && !io.console_lost) io.out->flush();
  if (io.exit_on_end) {
    std::fflush(nullptr);
    std::exit(status);
  }
  throw run_ended{status, message};
}

// A file that cannot be opened, created or read: error 29 with what the
// system says about it.
[[noreturn]] void open_failed(io_context& io, int unit, const char* doing, const std::string& reason) {
  run_time_error(io, 29, std::string(doing) + ", " + unit_and_file(io, unit) + ": " + reason, {});
}

std::string not_regular(fs::file_type type) {
  const char* what = "a special file";
  switch (type) {
    case fs::file_type::directory: what = "a directory"; break;
    case fs::file_type::fifo: what = "a pipe"; break;
    case fs::file_type::socket: what = "a socket"; break;
    case fs::file_type::block:
    case fs::file_type::character: what = "a device"; break;
    default: break;
  }
  return std::string("not a regular file (") + what + ")";
}

// A record or the last records of a file that the system did not take.
[[noreturn]] void write_failed(io_context& io, int unit, int error) {
  unit_state& u = *io.units.at(unit);
  if (u.out) std::fclose(u.out);
  u.out = nullptr;
  run_time_error(io, 38, "error during write, " + unit_and_file(io, unit) + ": " + system_reason(error), {});
}

unit_state& open_state(io_context& io, int unit, const char* doing) {
  auto it = io.units.find(unit);
  if (it == io.units.end())
    throw std::logic_error(std::string(doing) + " unit " + std::to_string(unit) + ", which is not open");
  return *it->second;
}

void open_for_writing(io_context& io, int unit, unit_state& u) {
  errno = 0;
  u.out = std::fopen(u.name.c_str(), "wb");
  if (!u.out) open_failed(io, unit, "cannot open file for writing", system_reason(errno));
  std::setvbuf(u.out, nullptr, _IOFBF, output_buffer_bytes);
}

void write_records(io_context& io, int unit, const std::string& text) {
  if (unit == console) {
    console_text(io, text);
    return;
  }
  unit_state& u = open_state(io, unit, "write on");
  // A file opened without replacing it is replaced by its first record.
  if (!u.out) open_for_writing(io, unit, u);
  // The first record goes out at once, so that a file the system will not
  // take (a full disk) ends the run before its work, not at its end.
  const bool first = !u.written;
  u.written = true;
  u.created_empty = false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), u.out) != text.size() || (first && std::fflush(u.out) != 0))
    write_failed(io, unit, errno);
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A file to be read is taken whole at its first read. Only a regular file is
// read: a directory or a device has no records.
unit_state& reading_unit(io_context& io, int unit) {
  if (unit == console) throw std::logic_error("records are not read from the console");
  unit_state& u = open_state(io, unit, "read from");
  if (!u.loaded) {
    if (u.out) {
      errno = 0;
      if (std::fflush(u.out) != 0) write_failed(io, unit, errno);
    }
    std::error_code ec;
    const fs::file_status st = fs::status(u.name, ec);
    if (!ec && st.type() != fs::file_type::regular)
      open_failed(io, unit, "cannot open file for reading", not_regular(st.type()));
    errno = 0;
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(u.name.c_str(), "rb"));
    if (!f) {
      if (errno == ENOENT) fatal_error(io, 29, unit);
      open_failed(io, unit, "cannot open file for reading", system_reason(errno));
    }
    const std::uintmax_t size = fs::file_size(u.name, ec);
    guard_allocation(io, unit, [&] {
      if (!ec) u.content.reserve(size);
      char buf[1 << 16];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) u.content.append(buf, n);
    });
    if (std::ferror(f.get())) open_failed(io, unit, "cannot read file", system_reason(errno));
    u.loaded = true;
    u.pos = 0;
  }
  return u;
}

// The next record of a unit being read (a trailing carriage return dropped).
bool next_record(unit_state& u, std::string_view& line) {
  if (u.pos >= u.content.size()) return false;
  std::size_t e = u.content.find('\n', u.pos);
  if (e == std::string::npos) e = u.content.size();
  line = std::string_view(u.content).substr(u.pos, e - u.pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  u.pos = e + 1;
  ++u.record;
  return true;
}

[[noreturn]] void end_of_file(io_context& io, int unit, const unit_state& u) {
  fatal_error(io, 24, unit,
              u.created_empty  ? std::string("the file did not exist and was created empty")
              : u.record == 0 ? std::string("the file holds no record")
                              : "the file ends after record " + std::to_string(u.record));
}

[[noreturn]] void conversion_error(io_context& io, int unit, const unit_state& u, std::string_view value,
                                   const char* wanted) {
  fatal_error(io, 64, unit,
              "record " + std::to_string(u.record) + ": \"" + std::string(value) + "\" is not " + wanted);
}

// Numbers as Fortran reads them: an integer is digits with an optional sign;
// a real has an optional point and an optional exponent (E, D, or a bare sign).
bool parse_int(std::string_view t, std::int32_t& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i >= t.size()) return false;
  std::int64_t a = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    a = a * 10 + (t[i] - '0');
    if (a > 2147483648LL) return false;
  }
  if (neg) a = -a;
  if (a > 2147483647LL) return false;
  v = static_cast<std::int32_t>(a);
  return true;
}

// implied < 0: a value without a point is an integer count; otherwise its
// last `implied` digits lie after the point. Every digit counts, so the value
// is correctly rounded whatever the length of the number.
bool parse_real(std::string_view t, double& v, int implied = -1) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  const std::size_t mantissa = i;
  bool point = false;
  bool any = false;
  bool significant = false;
  long int_digits = 0;  // significant digits before the point
  long zeros = 0;       // zeros after the point ahead of the first significant digit
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (c != '0') significant = true;
      if (!point && significant) ++int_digits;
      else if (point && !significant) ++zeros;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  const std::string_view digits = t.substr(mantissa, i - mantissa);
  long ex = 0;
  if (i < t.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (c == 'E' || c == 'D') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      if (ex < 100000) ex = ex * 10 + (t[i] - '0');
    }
    if (eneg) ex = -ex;
  }
  if (!point && implied > 0) ex -= implied;
  if (!significant) {
    v = neg ? -0.0 : 0.0;
    return true;
  }
  // The number rewritten as [-]digits e exponent, which the library rounds.
  char small[96];
  std::string large;
  char* number = small;
  if (digits.size() + 24 > sizeof small) {
    large.resize(digits.size() + 24);
    number = large.data();
  }
  char* end = number;
  if (neg) *end++ = '-';
  end = std::copy(digits.begin(), digits.end(), end);
  *end++ = 'e';
  end = std::to_chars(end, end + 22, ex).ptr;
  auto res = std::from_chars(number, end, v, std::chars_format::scientific);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the largest double when the first significant digit stands at
    // units or higher; below the smallest, zero.
    const long first = (int_digits > 0 ? int_digits - 1 : -zeros - 1) + ex;
    if (first >= 0) return false;
    v = neg ? -0.0 : 0.0;
    return true;
  }
  return res.ec == std::errc() && res.ptr == end;
}

bool parse_logical(std::string_view t, bool& v) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '.') ++i;
  if (i >= t.size()) return false;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
  if (c == 'T') v = true;
  else if (c == 'F') v = false;
  else return false;
  return true;
}

void store_text(std::string& target, std::string_view t, int width) {
  if (width <= 0) {
    target.assign(t);
    return;
  }
  std::size_t w = static_cast<std::size_t>(width);
  target.assign(t.substr(0, w));
  target.resize(w, ' ');
}

void assign_value(io_context& io, int unit, const unit_state& u, const in_ref& target, std::string_view t,
                  bool quoted) {
  switch (target.kind) {
    case in_ref::integer:
      if (quoted || !parse_int(t, *static_cast<std::int32_t*>(target.p)))
        conversion_error(io, unit, u, t, "an integer");
      break;
    case in_ref::real:
      if (quoted || !parse_real(t, *static_cast<double*>(target.p))) conversion_error(io, unit, u, t, "a real number");
      break;
    case in_ref::logical:
      if (quoted || !parse_logical(t, *static_cast<bool*>(target.p)))
        conversion_error(io, unit, u, t, "a logical (T or F)");
      break;
    case in_ref::text:
      store_text(*static_cast<std::string*>(target.p), t, target.width);
      break;
  }
}

}  // namespace

io_context::io_context()
    : out(&std::cout), in(&std::cin), err(&std::cerr), cache(std::make_unique<record_cache>()) {}

// The console stream may already be gone when the context is destroyed.
io_context::~io_context() { close_quietly(*this); }

file_status parse_status(std::string_view word) {
  std::string w = trim_trailing(word);
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w == "old") return file_status::old_file;
  if (w == "unknown") return file_status::unknown;
  if (w == "replace") return file_status::replace;
  throw std::invalid_argument("file status \"" + std::string(word) + "\" is not old, unknown or replace");
}

// ---------------------------------------------------------------------------
// Units.

void open_unit(io_context& io, int unit, const std::string& name, file_status status) {
  if (unit == console) throw std::logic_error("the console is not opened as a file");
  if (unit_is_open(io, unit)) close_unit(io, unit);
  auto u = std::make_unique<unit_state>();
  u->name = trim_trailing(name);
  unit_state& s = *u;
  io.units[unit] = std::move(u);
  // The file is looked up, not opened: opening it to see whether it exists
  // would take an unreadable file for a missing one.
  std::error_code ec;
  const fs::file_status st = fs::status(s.name, ec);
  const bool exists = st.type() != fs::file_type::not_found;
  if (ec && exists) open_failed(io, unit, "cannot open file", ec.message());
  if (st.type() == fs::file_type::directory) open_failed(io, unit, "cannot open file", not_regular(st.type()));
  switch (status) {
    case file_status::old_file:
      if (!exists) fatal_error(io, 29, unit);
      break;
    case file_status::unknown:
      if (!exists) {
        open_for_writing(io, unit, s);
        s.created_empty = true;
      }
      break;
    case file_status::replace:
      open_for_writing(io, unit, s);
      break;
  }
}

void close_unit(io_context& io, int unit) {
  auto it = io.units.find(unit);
  if (it == io.units.end()) return;
  if (std::FILE* f = it->second->out) {
    it->second->out = nullptr;
    errno = 0;
    if (std::fclose(f) != 0) write_failed(io, unit, errno);
  }
  io.units.erase(it);
}

void close_all_units(io_context& io) {
  while (!io.units.empty()) close_unit(io, io.units.begin()->first);
  flush_console(io);
}

bool unit_is_open(const io_context& io, int unit) { return io.units.count(unit) != 0; }

const std::string& unit_file_name(const io_context& io, int unit) {
  auto it = io.units.find(unit);
  if (it == io.units.end()) throw std::logic_error("unit " + std::to_string(unit) + " is not open");
  return it->second->name;
}

// ---------------------------------------------------------------------------
// Output records.

void write_free(io_context& io, int unit, const std::vector<out_item>& items) {
  std::string& buf = io.cache->buffer;
  buf.clear();
  append_free(buf, items);
  write_records(io, unit, buf);
}

void write_fixed(io_context& io, int unit, std::string_view layout, const std::vector<out_item>& items) {
  std::string& buf = io.cache->buffer;
  buf.clear();
  append_fixed(buf, io.cache->get(layout), items);
  write_records(io, unit, buf);
}

void write_line(io_context& io, int unit, std::string_view line) {
  std::string& buf = io.cache->buffer;
  buf.assign(line);
  buf.push_back('\n');
  write_records(io, unit, buf);
}

void flush_unit(io_context& io, int unit) {
  if (unit == console) {
    flush_console(io);
    return;
  }
  auto it = io.units.find(unit);
  if (it == io.units.end() || !it->second->out) return;
  errno = 0;
  if (std::fflush(it->second->out) != 0) write_failed(io, unit, errno);
}

// ---------------------------------------------------------------------------
// Input records.

void read_free(io_context& io, int unit, const std::vector<in_ref>& targets) {
  unit_state& u = reading_unit(io, unit);
  std::string_view line;
  if (!next_record(u, line)) end_of_file(io, unit, u);
  std::string& quoted_text = io.cache->token;
  std::size_t i = 0;
  std::size_t t = 0;
  bool after_value = false;  // a comma right after a value is its separator
  const std::size_t n = targets.size();
  while (t < n) {
    if (i >= line.size()) {
      if (!next_record(u, line)) end_of_file(io, unit, u);
      i = 0;
      continue;
    }
    char c = line[i];
    if (is_blank(c)) {
      ++i;
      continue;
    }
    if (c == ',') {
      ++i;
      if (after_value) after_value = false;
      else ++t;  // a null value leaves its target unchanged
      continue;
    }
    if (c == '/') return;

    // r*value and r* (r null values).
    std::size_t rep = 1;
    std::size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    if (j > i && j < line.size() && line[j] == '*') {
      std::int32_t r = 0;
      if (!parse_int(line.substr(i, j - i), r) || r < 1)
        conversion_error(io, unit, u, line.substr(i, j + 1 - i), "a repeat count");
      rep = static_cast<std::size_t>(r);
      i = j + 1;
      if (i >= line.size() || is_blank(line[i]) || line[i] == ',' || line[i] == '/') {
        t += rep;
        after_value = true;
        continue;
      }
      c = line[i];
    }

    std::string_view token;
    bool quoted = false;
    if (c == '\'' || c == '"') {
      // A quoted text may hold blanks, commas and slashes; a doubled quote
      // stands for one; it may go on over the end of a record.
      quoted = true;
      quoted_text.clear();
      const char q = c;
      ++i;
      while (true) {
        if (i >= line.size()) {
          if (!next_record(u, line)) end_of_file(io, unit, u);
          i = 0;
          continue;
        }
        if (line[i] == q) {
          if (i + 1 < line.size() && line[i + 1] == q) {
            quoted_text.push_back(q);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        quoted_text.push_back(line[i++]);
      }
      token = quoted_text;
    } else {
      std::size_t b = i;
      while (i < line.size() && !is_blank(line[i]) && line[i] != ',' && line[i] != '/') ++i;
      token = line.substr(b, i - b);
    }
    for (std::size_t r = 0; r < rep && t < n; ++r) assign_value(io, unit, u, targets[t++], token, quoted);
    after_value = true;
  }
}

void read_fixed(io_context& io, int unit, std::string_view layout, const std::vector<in_ref>& targets) {
  unit_state& u = reading_unit(io, unit);
  const parsed_layout& L = io.cache->get(layout);
  std::string_view line;
  if (!next_record(u, line)) end_of_file(io, unit, u);
  std::string& digits = io.cache->token;
  group_walk groups;
  std::size_t col = 0;
  std::size_t pc = 0;
  std::size_t t = 0;
  const std::size_t n = targets.size();
  bool data_since_revert = false;
  while (t < n) {
    if (pc == L.ops.size()) {
      if (!data_since_revert) throw std::invalid_argument("record layout " + L.source + " has no field to read");
      if (!next_record(u, line)) end_of_file(io, unit, u);
      col = 0;
      pc = L.revert;
      groups.depth = 0;
      data_since_revert = false;
      continue;
    }
    const layout_op& op = L.ops[pc];
    switch (op.kind) {
      case layout_op::group_begin:
        groups.enter(pc, op.rep);
        break;
      case layout_op::group_end:
        groups.leave(pc);
        break;
      case layout_op::newline:
        for (int r = 0; r < op.rep; ++r)
          if (!next_record(u, line)) end_of_file(io, unit, u);
        col = 0;
        ++pc;
        break;
      case layout_op::skip:
      case layout_op::literal:
        col += static_cast<std::size_t>(op.w);
        ++pc;
        break;
      default:
        for (int r = 0; r < op.rep && t < n; ++r) {
          const in_ref& target = targets[t++];
          std::size_t w = static_cast<std::size_t>(op.w);
          if (op.kind == layout_op::text_field && w == 0) w = static_cast<std::size_t>(std::max(target.width, 0));
          // A short record reads as if padded with blanks.
          std::string_view field = col < line.size() ? line.substr(col, w) : std::string_view();
          col += w;
          data_since_revert = true;
          if (op.kind == layout_op::text_field) {
            if (target.kind != in_ref::text) throw std::invalid_argument("record layout " + L.source + ": A field for a non-text target");
            std::string padded(field);
            padded.resize(w, ' ');
            std::string_view s = padded;
            if (target.width > 0 && s.size() > static_cast<std::size_t>(target.width))
              s = s.substr(s.size() - static_cast<std::size_t>(target.width));  // the rightmost characters
            store_text(*static_cast<std::string*>(target.p), s, target.width);
            continue;
          }
          // Blanks in a numeric field are ignored; an all-blank field is zero.
          digits.clear();
          for (char c : field)
            if (!is_blank(c)) digits.push_back(c);
          const bool integer_field = op.kind == layout_op::int_field;
          if (integer_field ? target.kind != in_ref::integer : target.kind != in_ref::real)
            throw std::invalid_argument("record layout " + L.source + ": field and target types differ");
          if (integer_field) {
            std::int32_t& v = *static_cast<std::int32_t*>(target.p);
            if (digits.empty()) v = 0;
            else if (!parse_int(digits, v)) conversion_error(io, unit, u, field, "an integer");
          } else {
            double& v = *static_cast<double*>(target.p);
            if (digits.empty()) v = 0.0;
            else if (!parse_real(digits, v, op.d)) conversion_error(io, unit, u, field, "a real number");
          }
        }
        ++pc;
        break;
    }
  }
}

void read_text_line(io_context& io, int unit, std::string& line, int width) {
  unit_state& u = reading_unit(io, unit);
  std::string_view rec;
  if (!next_record(u, rec)) end_of_file(io, unit, u);
  store_text(line, rec, width);
}

std::int64_t records_left(io_context& io, int unit) {
  const unit_state& u = reading_unit(io, unit);
  if (u.pos >= u.content.size()) return 0;
  const std::string_view rest = std::string_view(u.content).substr(u.pos);
  std::int64_t n = 0;
  for (char c : rest) n += c == '\n';
  return rest.back() == '\n' ? n : n + 1;
}

// ---------------------------------------------------------------------------
// Ends of a run.

namespace {

void run_time_error(io_context& io, int number, const std::string& what, std::string_view detail) {
  const char* severity = number == 64 ? "error" : "severe";
  std::string message = io.program + ": run-time error, " + severity + " (" + std::to_string(number) + "): " + what;
  final_line(io, message);
  if (!detail.empty()) final_line(io, io.program + ": " + std::string(detail));
  std::string calls = "active calls:";
  if (io.calls.empty()) calls += " none";
  for (std::size_t k = 0; k < io.calls.size(); ++k) {
    calls += k == 0 ? " " : " > ";
    calls += io.calls[k];
  }
  final_line(io, calls);
  end_the_run(io, number, message);
}

}  // namespace

void fatal_error(io_context& io, int number, int unit, std::string_view detail) {
  std::string what;
  switch (number) {
    case 24: what = "end-of-file during read, " + unit_and_file(io, unit); break;
    case 29: what = "file not found, " + unit_and_file(io, unit); break;
    case 38: what = "error during write, " + unit_and_file(io, unit); break;
    case 41: what = "insufficient virtual memory"; if (unit != 0) what += ", " + unit_and_file(io, unit); break;
    case 64: what = "input conversion error, " + unit_and_file(io, unit); break;
    case 151: what = "allocatable array is already allocated"; break;
    default: what = "run-time failure"; break;
  }
  run_time_error(io, number, what, detail);
}

void reject_input(io_context& io, const std::string& message) {
  std::string line = io.program + ": " + message;
  final_line(io, line);
  end_the_run(io, 2, line);
}

void fail_run(io_context& io, const std::string& message) {
  std::string line = io.program + ": " + message;
  final_line(io, line);
  end_the_run(io, 3, line);
}

void pause_run(io_context& io, std::string_view message) {
  flush_unit(io, console);
  bool digits_only = !message.empty();
  for (char c : message)
    if (c < '0' || c > '9') digits_only = false;
  const std::string shown = digits_only ? "Program paused: " + std::string(message) : std::string(message);
  std::string answer;
  while (true) {
    console_line(io, shown);
    flush_console(io);
    if (!io.in || !std::getline(*io.in, answer)) {
      final_line(io, io.program + ": no operator answered the pause; the run ends");
      end_the_run(io, 4, shown);
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer.empty()) return;
  }
}

void stop_run(io_context& io, std::string_view message) {
  final_line(io, message);
  end_the_run(io, 1, std::string(message));
}

// The last records of every file and of the console are written out; one
// that the system does not take ends the run with error 38.
void end_run(io_context& io) { close_all_units(io); }

void array_bounds_failure(const char* what, index_t i, index_t n) {
  std::fprintf(stderr, "array index out of bounds in %s: index %lld, extent %lld\n", what,
               static_cast<long long>(i), static_cast<long long>(n));
  std::fflush(nullptr);
  std::abort();
}

}  // namespace platform
