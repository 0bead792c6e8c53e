// The platform layer: file units by slot number, free-format and fixed-layout
// text records, fatal errors, pauses, stops and the console.
//
// Every reader and writer of the system goes through this layer, so that the
// record rules (column widths, wrapping, status on opening, end-of-file and
// conversion errors) live in one place.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The console is not a file slot; records written to it go to the console
// stream of the io context.
constexpr int console = -1;

enum class file_status { old_file, unknown, replace };

// Parses "old", "unknown", "replace" (trailing blanks ignored, any case).
file_status parse_status(std::string_view word);

// One value of an output record. A text item only refers to its characters:
// they must outlive the write (a temporary std::string inside the call is fine).
struct out_item {
  enum kind_t { integer, real, logical, text } kind;
  std::int32_t i = 0;
  double d = 0.0;
  bool b = false;
  std::string_view s;

  out_item(int v) : kind(integer), i(v) {}
  out_item(double v) : kind(real), d(v) {}
  out_item(bool v) : kind(logical), b(v) {}
  out_item(const char* v) : kind(text), s(v) {}
  out_item(std::string_view v) : kind(text), s(v) {}
  out_item(const std::string& v) : kind(text), s(v) {}
};

// A fixed-width blank-padded text of the decks (20 characters for names).
using text20 = std::string;

// One target of an input read. A slash in the input leaves the remaining
// targets unchanged.
struct in_ref {
  enum kind_t { integer, real, logical, text } kind;
  void* p;
  int width = 0;  // for texts: stored length (padded with blanks, cut when longer)

  in_ref(std::int32_t& v) : kind(integer), p(&v) {}
  in_ref(double& v) : kind(real), p(&v) {}
  in_ref(bool& v) : kind(logical), p(&v) {}
  in_ref(std::string& v, int w = 20) : kind(text), p(&v), width(w) {}
};

// Formatting without a unit (used by the writers and by tests).
// Free-format output: the lines of one free-format record (more than one when
// the items overflow 80 columns; one empty line for no items).
std::vector<std::string> format_free(const std::vector<out_item>& items);
// Fixed-layout output in the usual notation, e.g. "(I10, 7F12.2, I12, 6F12.2)":
// Iw, Fw.d, Ew.d, A, Aw, nX, TRn, /, quoted texts, repeat counts and
// parenthesised groups. Returns the lines of the record ('/' starts a new line).
// An integer item may fill an F or E field (its exact value is written); any
// other mismatch of item and field, or a malformed layout, is a fault of the
// program and throws std::invalid_argument.
std::vector<std::string> format_fixed(std::string_view layout, const std::vector<out_item>& items);

struct unit_state;    // an open file slot (defined in io.cpp)
struct record_cache;  // parsed layouts and record buffers (platform/layout.hpp)

// The io context: every open unit, the console streams, and the names of the
// routines being run (listed when a fatal error ends the run).
struct io_context {
  io_context();
  ~io_context();
  io_context(const io_context&) = delete;
  io_context& operator=(const io_context&) = delete;

  std::ostream* out;  // console output (std::cout unless a test redirects it)
  std::istream* in;   // console input, read only at pauses
  // Where the last message of a run goes once the console cannot be written
  // (std::cerr unless a test redirects it).
  std::ostream* err;
  bool console_lost = false;
  std::string program = "trackbox";
  std::vector<const char*> calls;  // active routines, innermost last
  std::map<int, std::unique_ptr<unit_state>> units;
  // Set by a pause or stop when the run ends: exit instead of returning.
  // Tests may set this to false to make fatal paths throw run_ended instead.
  bool exit_on_end = true;
  // Each layout text is parsed once per run; record buffers are reused.
  std::unique_ptr<record_cache> cache;
};

// Thrown instead of exiting when io_context::exit_on_end is false.
struct run_ended {
  int status;
  std::string message;
};

// Keeps a routine's name on the active-call list while it runs.
class call_scope {
 public:
  call_scope(io_context& io, const char* name) : io_(io) { io_.calls.push_back(name); }
  ~call_scope() { io_.calls.pop_back(); }
  call_scope(const call_scope&) = delete;
  call_scope& operator=(const call_scope&) = delete;

 private:
  io_context& io_;
};

// Units.
// Opens a file on a slot. old: must exist (error 29 otherwise); unknown: opens
// an existing file at its first record (a first write replaces its content, a
// file never written keeps it) or creates a missing one; replace: creates afresh.
// Existence is tested without opening the file, so an existing file is never
// emptied by the test. Trailing blanks of the name are dropped (names come 20
// characters wide from the decks). A unit already open is closed first.
// A directory in place of the file, a file that cannot be created, read or
// looked up end the run with error 29 and the system's reason; a file that is
// read must be a regular file.
void open_unit(io_context& io, int unit, const std::string& name, file_status status);
// Closing writes out the last records of a unit (of every unit and the
// console): one that the system does not take is error 38.
void close_unit(io_context& io, int unit);
void close_all_units(io_context& io);
bool unit_is_open(const io_context& io, int unit);
// Throws std::logic_error for a unit that is not open.
const std::string& unit_file_name(const io_context& io, int unit);

// Output records on a unit or on the console. Writing on a unit that is not
// open is a fault of the program (std::logic_error). A record the system does
// not take (a full disk) ends the run at once with error 38.
void write_free(io_context& io, int unit, const std::vector<out_item>& items);
void write_fixed(io_context& io, int unit, std::string_view layout, const std::vector<out_item>& items);
// A record written exactly as given (one line).
void write_line(io_context& io, int unit, std::string_view line);
// Ends the current console record if one is open (used before pauses).
void flush_unit(io_context& io, int unit);

// Input records. Each read starts at a new record.
// Free-format read: blanks, tabs and commas separate values; the end of a record
// separates too; a read that needs more values goes on into the following
// records; values after the last one needed are ignored; a slash ends the read
// and leaves the remaining targets unchanged; r*value repeats; logicals T/F,
// .TRUE./.FALSE.; texts quoted or bare (bare ends at a blank, comma or slash).
// End of file: error 24; a value that cannot be read as its type: error 64.
void read_free(io_context& io, int unit, const std::vector<in_ref>& targets);
// Fixed-layout read, e.g. "(I10, 3F10.5)": fixed columns; blanks in a numeric
// field are ignored (an all-blank field reads 0); a real field without a
// decimal point takes its last d digits after the point; a short record reads
// as if padded with blanks. Iw fills integer targets, Fw.d/Ew.d real ones,
// A/Aw texts.
void read_fixed(io_context& io, int unit, std::string_view layout, const std::vector<in_ref>& targets);
// Reads one text line whole into a text of the given width (cut or padded;
// a width of 0 keeps the line as it is).
void read_text_line(io_context& io, int unit, std::string& line, int width);
// Records not yet read on a unit being read. Every read starts at a new
// record, so a file cannot supply more reads than this.
std::int64_t records_left(io_context& io, int unit);

// Failures.
// Fatal run-time errors, by number: 24 end-of-file during read, 29 file not
// found, 38 error during write, 41 insufficient virtual memory (naming the
// unit and its file when unit is not 0), 64 input conversion error, 151
// allocatable array is already allocated. One console line, the active calls,
// every unit closed, exit status = the error number.
// The optional detail (e.g. the record and the value that could not be read)
// is shown on a second line.
[[noreturn]] void fatal_error(io_context& io, int number, int unit = 0, std::string_view detail = {});
// Runs body and returns what it returns; storage it cannot get (out of memory,
// or a size the library cannot represent) ends the run with error 41, naming
// the unit and its file when unit is not 0, and the storage when told.
template <class Body>
decltype(auto) guard_allocation(io_context& io, int unit, Body&& body, std::string_view storage = {}) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    fatal_error(io, 41, unit, storage);
  } catch (const std::length_error&) {
    fatal_error(io, 41, unit, storage);
  }
}
// A deck or input file outside what the system can run: one console line
// naming the file, the record and the value; exit status 2.
[[noreturn]] void reject_input(io_context& io, const std::string& message);
// A run-time failure that is not an input error (a singular system): exit 3.
[[noreturn]] void fail_run(io_context& io, const std::string& message);
// A pause: ends an open console record, shows the message, waits for Enter
// (an empty line). Any other line shows the message again. A message of
// digits only is shown after a fixed prefix. End of input ends the run
// (no operator answered), exit status 4.
void pause_run(io_context& io, std::string_view message);
// A stop: the message on the console, the run ends because a capacity is
// exceeded, exit status 1.
[[noreturn]] void stop_run(io_context& io, std::string_view message);
// Normal end of a run: every unit closed and the console flushed, checked
// as close_all_units checks them.
void end_run(io_context& io);

}  // namespace platform
