// The particle result files on their fixed slots, with their opening
// records: a fresh start replaces them, a restart rewrites the existing ones
// from their first record.
#include <string>

#include "particle/particle.hpp"

namespace {

// Deck names are 20 characters padded with blanks; the file is the name
// without its trailing blanks.
std::string file_name(const std::string& deck_text) {
  const auto end = deck_text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : deck_text.substr(0, end + 1);
}

}  // namespace

void open_particle_outputs(model& m) {
  platform::call_scope scope(m.io, "open_particle_outputs");
  using platform::file_status;
  platform::io_context& io = m.io;
  const run_parameters& p = m.params;
  const file_status status = p.restart_flag ? file_status::old_file : file_status::replace;

  platform::open_unit(io, 7, file_name(p.listing_file_name), status);
  platform::open_unit(io, 15, file_name(p.animation_file_name), status);
  platform::open_unit(io, 16, file_name(p.force_chain_file_name), status);
  platform::open_unit(io, 35, "Wall_Animation_3D.dat", file_status::unknown);
  platform::open_unit(io, 36, "Wall_ForceChain_3D.dat", file_status::unknown);
  platform::open_unit(io, 18, "Coord_OL.dat", status);
  platform::open_unit(io, 28, "Force_Displacement.dat", status);
  platform::write_free(
      io, 28,
      {"   it  it*dtdem  Force(kN)  FZ_TOTAL(kN)  disp(mm)  ForceUp(kN)  zpoint3(mm)"});
  platform::open_unit(io, 38, "Disp_Max.dat", status);
  platform::write_free(io, 38, {"   it  it*dtdem  zpoint3(mm)"});
  platform::open_unit(io, 48, "Disp_Min.dat", status);
  platform::write_free(io, 48, {"   it  it*dtdem  zpoint3(mm)"});

  platform::write_free(io, 15, {"3DA:"});
  platform::write_free(io, 16, {"3DF:"});
  platform::write_free(io, 35, {"3DA:"});
  platform::write_free(io, 36, {"3DF:"});
  // Animation header: the view box (the x extent about the centre, enlarged
  // by 1.5 and in millimetres, for all three axes), the constants, a zero.
  const double a = (p.box_xmin - p.box_xc) * (1.5 * p.mm_per_m);
  const double b = (1.5 * p.mm_per_m) * (p.box_xmax - p.box_xc);
  for (int slot : {15, 35}) platform::write_fixed(io, slot, "(6F10.3)", {a, b, a, b, a, b});
  for (int slot : {15, 35}) platform::write_fixed(io, slot, "(4F10.4)", {p.cc, p.dudy, p.eps, p.amu});
  for (int slot : {15, 35}) platform::write_free(io, slot, {0});
}
