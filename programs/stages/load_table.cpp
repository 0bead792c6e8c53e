/*
 * Fills the load table from a text file of fixed length, one record at a time, checking both
 * values of a record before its load is stored and echoed.
 */
#include "programs/stages/load_table.hpp"

#include <cstdint>
#include <string>

#include "particle/particle.hpp"
#include "platform/io.hpp"

void read_load_table(model& m) {
  platform::call_scope scope(m.io, "read_load_table");
  platform::open_unit(m.io, 58, "SleeperForce.txt", platform::file_status::unknown);
  for (std::int32_t j = 1; j <= 6001; ++j) {
    // The first value of a record is its time, which the table does not keep.
    double time = 0.0, load = 0.0;
    platform::read_free(m.io, 58, {time, load});
    // Built per record so that a refused value is reported with its place, such as "record 12".
    const platform::input_site at{m.io, "SleeperForce.txt, record " + std::to_string(j)};
    platform::require_finite(at, "time", time);
    require_platen_load(at, "load", load);
    m.load_table(j) = load;
    platform::write_free(m.io, platform::console, {j, m.load_table(j)});
  }
  platform::close_unit(m.io, 58);
  // Stays open on return, since later steps write to it.
  platform::open_unit(m.io, 228, "Force_rail.dat", platform::file_status::unknown);
}
