// The particle result files: slots, statuses and opening records.
#include <gtest/gtest.h>

#include <string>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

// The display values of a 0.3 m wide box viewed with particles of
// d = 0.124076 m, as the particle deck leaves them.
void set_deck_values(model& m, bool restart) {
  run_parameters& p = m.params;
  // The flag decides how the result files are opened: with false, existing files are replaced;
  // with true, a missing file ends the run.
  p.restart_flag = restart;
  // The names are padded with blanks to 20 characters, while the tests look the files up under the
  // bare names, so opening has to drop the trailing blanks.
  p.listing_file_name = "listing.txt         ";
  p.animation_file_name = "anim.dat            ";
  p.force_chain_file_name = "chain.dat           ";
  p.mm_per_m = 1000;
  p.d = 0.12407602213665922;
  // The box reaches one diameter past the 0.3 m width on both sides, so the centre stays at (0.3 +
  // d - d) / 2 = 0.15 and the half width is 0.15 + d.
  p.box_xmin = -p.d;
  p.box_xmax = 0.3 + p.d;
  p.box_xc = (p.box_xmax + p.box_xmin) * 0.5;
  p.cc = 0.4f;
  p.eps = 0.5;
}

// The first three names repeat the deck values without their blanks; the others are set nowhere in
// the deck values. A new result file has to be added here to be seeded with old records.
const char* const result_files[] = {"listing.txt",           "anim.dat",     "chain.dat",
                                    "Wall_Animation_3D.dat", "Wall_ForceChain_3D.dat",
                                    "Coord_OL.dat",          "Force_Displacement.dat",
                                    "Disp_Max.dat",          "Disp_Min.dat"};

}  // namespace

// View box: a = (xmin - xc) * 1500 = -(0.15 + 0.124076) * 1500 = -411.114 mm
// and b = +411.114 mm, the x extent given for all three axes.
TEST(ParticleOutputs, FreshStartWritesOnlyTheOpeningRecords) {
  const std::string dir = scratch_dir("outputs_fresh");
  // Old records in each file let the checks tell a file that was emptied from one that was never
  // touched.
  for (const char* name : result_files) write_file(dir + "/" + name, "old record\nold record\n");
  captured_model c;
  set_deck_values(c.m, false);
  {
    in_directory here(dir);
    open_particle_outputs(c.m);
    // The units are closed before the files are read back, so that everything written has reached
    // them.
    platform::close_all_units(c.m.io);
  }
  const std::string animation =
      " 3DA:\n"
      "  -411.114   411.114  -411.114   411.114  -411.114   411.114\n"
      "    0.4000    0.0000    0.5000    0.0000\n"
      "            0\n";
  EXPECT_EQ(read_file(dir + "/anim.dat"), animation);
  EXPECT_EQ(read_file(dir + "/Wall_Animation_3D.dat"), animation);
  EXPECT_EQ(read_file(dir + "/chain.dat"), " 3DF:\n");
  EXPECT_EQ(read_file(dir + "/Wall_ForceChain_3D.dat"), " 3DF:\n");
  EXPECT_EQ(read_file(dir + "/Force_Displacement.dat"),
            "    it  it*dtdem  Force(kN)  FZ_TOTAL(kN)  disp(mm)  ForceUp(kN)  zpoint3(mm)\n");
  EXPECT_EQ(read_file(dir + "/Disp_Max.dat"), "    it  it*dtdem  zpoint3(mm)\n");
  EXPECT_EQ(read_file(dir + "/Disp_Min.dat"), "    it  it*dtdem  zpoint3(mm)\n");
  // The listing and Coord_OL.dat get no opening record, so being empty shows that their old
  // records are gone.
  EXPECT_EQ(read_file(dir + "/listing.txt"), "");
  EXPECT_EQ(read_file(dir + "/Coord_OL.dat"), "");
  EXPECT_EQ(c.console_text(), "");
}

TEST(ParticleOutputs, RestartNeedsTheExistingResultFiles) {
  const std::string dir = scratch_dir("outputs_restart_missing");
  captured_model c;
  set_deck_values(c.m, true);
  // Nothing was written to this directory, so the first file to be opened, the listing on unit 7,
  // already ends the run.
  in_directory here(dir);
  try {
    open_particle_outputs(c.m);
    FAIL() << "opened a missing file with status old";
  } catch (const platform::run_ended& e) {
    EXPECT_EQ(e.status, 29);
    EXPECT_NE(c.console_text().find("file not found, unit 7, file listing.txt"), std::string::npos)
        << c.console_text();
  }
}

// On a restart the existing files are written again from their first record.
TEST(ParticleOutputs, RestartRewritesTheResultFilesFromTheStart) {
  const std::string dir = scratch_dir("outputs_restart");
  for (const char* name : result_files) write_file(dir + "/" + name, "old record\nold record\n");
  captured_model c;
  set_deck_values(c.m, true);
  {
    in_directory here(dir);
    open_particle_outputs(c.m);
    platform::close_all_units(c.m.io);
  }
  EXPECT_EQ(read_file(dir + "/Disp_Min.dat"), "    it  it*dtdem  zpoint3(mm)\n");
  EXPECT_EQ(read_file(dir + "/chain.dat"), " 3DF:\n");
  // Six characters cover the first record with its line end.
  EXPECT_EQ(read_file(dir + "/anim.dat").substr(0, 6), " 3DA:\n");
}
