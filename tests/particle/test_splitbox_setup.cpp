// Set-up of the split box: the deck with the two wall points of the split
// level, the sphere storage without sphere-beam contact points, the cell grid
// up to twice the box height, the fresh start and the restart that use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

// A linear-contact deck; record 41 gives 13 walls on 8 wall points, record 43
// the x offset box_dx and record 46 the origin of the wall points.
std::vector<std::string> split_deck() {
  std::vector<std::string> d = {
      "F", "'cubic'", "999", "0.0 0.0005 0.0", "0.25", "'unused'", "10", "0", "20", "50", "100", "8", "0",
      "'restart.dat'", "'listing.txt'", "'a16'", "'a17'", "'anim.dat'", "'chain.dat'",
      "'a20'", "'a21'", "'a22'", "'a23'", "'a24'", "0 0", "1.0 2.0", "0.0", "1000.0 0.0", "0.0 0.0",
      "2.0 0.0", "3.0 0.0", "1000.0 2000.0", "1.0e6 2.0e6 0.3", "0.5", "0.5 1.0", "0.2", "0.1 0.5 0.5",
      "10 20 6", "2.0", "1.25",
      "13 8",            // 41 Nwall, NP3
      "0.3 0.6 0.4",     // 42 box
      "0.05 0.0",        // 43 box_dx, box_dy
      "5.0", "99.0",
      "0.01 0.02 0.03",  // 46 origin
      "0.3 0.8", "0.4 0.7", "1.0 1.0", "0.0 0.0 -9.8", "1.0 0", "100.0", "5000.0 1000.0", "2", "0.0 0.0",
      "1", "1", "0.001"};
  return d;
}

std::vector<std::string> with(std::vector<std::string> lines, int record, const std::string& text) {
  lines[static_cast<std::size_t>(record - 1)] = text;
  return lines;
}

// Reads a deck in a fresh directory; the status of a refused deck, else 0.
int read_deck_in(captured_model& cm, const std::string& name, const std::vector<std::string>& lines,
                 bool split) {
  const std::string dir = scratch_dir(name);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  write_file(dir + "/Vorlandeck.inp", text);
  in_directory here(dir);
  try {
    if (split) {
      cm.m.box = box_kind::split;
      read_particle_deck_splitbox(cm.m);
    } else {
      read_particle_deck(cm.m);
    }
  } catch (const platform::run_ended& e) {
    return e.status;
  }
  return 0;
}

TEST(SplitBoxDeck, WallPointsSevenAndEightMarkTheSplitLevelOnTheSidesOfPointsOneAndSix) {
  const double split_level = 0.25999999046325684;
  struct origin_case {
    const char* origin;
    const char* offsets;
    double x7, y7, x8, y8;
  };
  for (const origin_case& k : {origin_case{"0.0 0.0 0.0", "1.2 0.0", 0.0, 0.0, 1.2, 0.0},
                               origin_case{"0.01 0.02 0.03", "0.05 0.0", 0.01, 0.02, 0.01 + 0.05, 0.02}}) {
    SCOPED_TRACE(k.origin);
    const auto deck = with(with(split_deck(), 46, k.origin), 43, k.offsets);
    captured_model split, track;
    ASSERT_EQ(read_deck_in(split, "splitbox_deck", deck, true), 0) << split.console_text();
    ASSERT_EQ(read_deck_in(track, "splitbox_deck_track", deck, false), 0) << track.console_text();
    const wall_set& w = split.m.walls;
    ASSERT_EQ(w.xpoint.size(), 8);
    EXPECT_EQ(w.xpoint(7), k.x7);
    EXPECT_EQ(w.ypoint(7), k.y7);
    EXPECT_EQ(w.zpoint(7), split_level);
    EXPECT_EQ(w.xpoint(8), k.x8);
    EXPECT_EQ(w.ypoint(8), k.y8);
    EXPECT_EQ(w.zpoint(8), split_level);
    // Everything else is the track-box reading of the same deck.
    for (std::int32_t p = 1; p <= 6; ++p) {
      EXPECT_EQ(w.xpoint(p), track.m.walls.xpoint(p)) << "point " << p;
      EXPECT_EQ(w.ypoint(p), track.m.walls.ypoint(p)) << "point " << p;
      EXPECT_EQ(w.zpoint(p), track.m.walls.zpoint(p)) << "point " << p;
    }
    EXPECT_EQ(track.m.walls.zpoint(7), 0.0);
    EXPECT_EQ(split.m.params.dtdem, track.m.params.dtdem);
    EXPECT_EQ(split.m.steps.nstep, track.m.steps.nstep);
    EXPECT_EQ(w.wall_mu(6), 0.4);
  }
}

// The split box has no inclined wall: an origin at the height box_lz, which
// leaves the inclined wall 4 of the track box no normal, is a split-box deck
// like any other.
TEST(SplitBoxDeck, OriginAtTheBoxHeightIsReadForTheSplitBoxHasNoInclinedWall) {
  // The floor at 0.2 m stays below the split level at 0.26 m.
  const auto deck = with(with(split_deck(), 42, "0.3 0.6 0.2"), 46, "0.0 0.0 0.2");
  captured_model split, track;
  ASSERT_EQ(read_deck_in(split, "splitbox_deck_flat", deck, true), 0) << split.console_text();
  EXPECT_EQ(split.console_text(), "");
  const wall_set& w = split.m.walls;
  EXPECT_EQ(w.zpoint(5), 0.2);
  EXPECT_EQ(w.zpoint(6), 0.2);
  EXPECT_EQ(w.zpoint(7), 0.25999999046325684);
  EXPECT_EQ(w.xpoint(8), 0.05);
  EXPECT_EQ(read_deck_in(track, "splitbox_deck_flat_track", deck, false), 2);
}

// Points 7 and 8 would lie past the wall-point arrays, and the load control
// moves walls 8 to 11: such decks are refused in one line, exit status 2.
// More than 11 walls are accepted without a word.
TEST(SplitBoxDeck, TooFewWallPointsOrWallsAreRefused) {
  struct bad_case {
    const char* record41;
    const char* shown;  // empty: accepted
  };
  for (const bad_case& k : {bad_case{"13 6", "NP3 = 6"}, bad_case{"13 7", "NP3 = 7"}, bad_case{"10 8", "Nwall = 10"},
                            bad_case{"11 8", ""}, bad_case{"14 9", ""}}) {
    SCOPED_TRACE(k.record41);
    captured_model cm;
    const int status = read_deck_in(cm, "splitbox_deck_bad", with(split_deck(), 41, k.record41), true);
    const std::string out = cm.console_text();
    if (*k.shown == '\0') {
      EXPECT_EQ(status, 0) << out;
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("Vorlandeck.inp, record 41: " + std::string(k.shown)), std::string::npos) << out;
    EXPECT_EQ(cm.m.walls.xpoint.size(), 0);
  }
}

TEST(SplitBoxStorage, SphereStorageHasNoSphereBeamContactPoints) {
  captured_model split, track;
  for (model* m : {&split.m, &track.m}) {
    m->spheres.sphere_capacity = 3;
    m->params.mxnb = 2;
    m->params.maxnb_w = 5;
    m->params.young_modulus = 7e6;
    m->beams.n_beam_elem = 4;
  }
  alloc_sphere_arrays_splitbox(split.m);
  alloc_sphere_arrays(track.m);
  const model& m = split.m;
  EXPECT_EQ(m.spheres.sphere_x.size(), 3);
  EXPECT_EQ(m.spheres.sphere_local_z.size(), 3);
  EXPECT_EQ(m.spheres.sphere_tag(3), 3.0);
  EXPECT_EQ(m.spheres.sphere_E(2), 7e6);
  EXPECT_EQ(m.pairs.pair_us_z.size(), 6);
  EXPECT_EQ(m.pairs.pair_ft_z.size(), 6);
  EXPECT_EQ(m.pairs.nnb.size(), 3);
  for (const auto* a : {&m.beams.bcontact_x, &m.beams.bcontact_y, &m.beams.bcontact_z}) EXPECT_EQ(a->size(), 0);
  EXPECT_EQ(m.beams.bcontact_sphere.size(), 0);
  EXPECT_EQ(m.beams.bcontact_id.size(), 0);
  EXPECT_GT(track.m.beams.bcontact_x.size(), 0);
}

// The top is box_lz + box_lz; the counts are formed in double precision from
// the widened preset corner -0.1f: (0.5 + 0.10000000149011612) / 0.05 =
// 12.000000029802322, (0.5 + 0.1...) / 0.01 = 60.00000014901161 and
// (0.6 + 0.1...) / 0.05 = 14.000000029802322, each truncated, plus 1.
TEST(SplitBoxGrid, TopIsTwiceTheBoxHeight) {
  struct grid_case {
    double box_lz, cell;
    double top;
    std::int32_t nx, nz;
  };
  for (const grid_case& k : {grid_case{0.25, 0.05, 0.5, 13, 13}, grid_case{0.25, 0.01, 0.5, 61, 61},
                             grid_case{0.3, 0.05, 0.6, 13, 15}}) {
    SCOPED_TRACE(k.cell);
    captured_model cm;
    model& m = cm.m;
    m.walls.box_lz = k.box_lz;
    cell_grid& g = m.grid;
    g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.1f;
    g.grid_x1 = 0.5;
    g.grid_y1 = 2.5;
    g.grid_z1 = 7.0;  // whatever the clump builder left
    g.cell_size = k.cell;
    alloc_cell_grid_splitbox(m);
    EXPECT_EQ(g.grid_z1, k.top);
    EXPECT_EQ(g.grid_nx, k.nx);
    EXPECT_EQ(g.grid_nz, k.nz);
    EXPECT_EQ(g.cell_members.size3(), k.nz);
    EXPECT_EQ(g.cell_members.size4(), 30);
    EXPECT_EQ(g.cell_count.size3(), k.nz);
  }
}

// 747 one-sphere clumps of 10 mm on a 50 mm lattice, the last one high above
// the box.
std::string lattice_clumps() {
  std::string s;
  for (int icl = 1; icl <= 747; ++icl) {
    const int ix = (icl - 1) % 6, iy = (icl - 1) / 6 % 40, iz = (icl - 1) / 240;
    const double z = icl == 747 ? 0.9 : 0.05 + 0.05 * iz;
    char line[160];
    std::snprintf(line, sizeof line, "1\n%d %.3f %.3f %.3f 0.010\n", icl, 0.05 + 0.05 * ix, 0.05 + 0.05 * iy, z);
    s += line;
  }
  return s;
}

// What the split-box deck and main program leave for the bed set-up.
void bed_model(model& m) {
  m.box = box_kind::split;
  m.params.rho = 1000.0;
  m.params.pi = 3.1415927f;
  m.params.young_modulus = 1e7;
  m.params.mxnb = 2;
  m.params.maxnb_Wp = 2;
  m.params.maxnb_w = 4;
  m.params.length_divisor = 2.0;
  m.beams.n_beam_elem = 3;
  m.clumps.clump_size_limit = 81;
  m.walls.box_lz = 0.25;
  m.walls.Nwall = 11;
  alloc_wall_arrays(m);
  m.walls.NP3 = 8;
  alloc_wall_points(m);
  cell_grid& g = m.grid;
  g.cell_size = 0.1;
  g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.1f;
  g.grid_x1 = 0.5;
  g.grid_y1 = 2.5;
  g.grid_z1 = 1.1f;
}

TEST(SplitBoxFreshStart, BedInTheStorageOf52000SpheresUnderAGridTopFromTheDeck) {
  const std::string dir = scratch_dir("splitbox_fresh_start");
  write_file(dir + "/clump.dat", lattice_clumps());
  captured_model cm;
  model& m = cm.m;
  bed_model(m);
  {
    in_directory here(dir);
    fresh_start_setup_splitbox(m);
  }
  platform::close_all_units(m.io);
  EXPECT_EQ(m.clumps.NCL, 747);
  EXPECT_EQ(m.spheres.np, 747);
  EXPECT_EQ(m.spheres.sphere_x.size(), 52000);
  EXPECT_EQ(m.wpairs.nwnb.size(), 52000);
  EXPECT_EQ(m.beams.bcontact_x.size(), 0);
  EXPECT_EQ(m.beams.bcontact_sphere.size(), 0);
  EXPECT_EQ(m.grid.cell_size, 0.05);
  // The sphere at 0.9 m widened the box, but the top is 2 box_lz all the same.
  EXPECT_EQ(m.grid.grid_z1, 0.5);
  EXPECT_EQ(m.grid.grid_nz, 13);
  EXPECT_EQ(m.grid.grid_nx, 13);
  EXPECT_EQ(m.grid.grid_ny, 53);
}

// A restart file of two spheres (one clump) with the given wall points: the
// floor at 0, the top (point 2) at 0.5 m, the split level at 0.26 m.
std::string restart_text(int points) {
  std::string s = "2 2 " + std::to_string(points) + "\n0.0 0.0 0.0 0.0\n";
  char line[96];
  for (int k = 1; k <= points; ++k) {
    const double z = k == 7 || k == 8 ? 0.26 : k == 2 ? 0.5 : 0.0;
    std::snprintf(line, sizeof line, "%10d%10.5f%10.5f%10.5f\n", k, 0.01 * k, 0.0, z);
    s += line;
  }
  for (int k = 1; k <= 11; ++k) {
    std::snprintf(line, sizeof line, "%10d%10.5f%10.5f%10.5f\n", k, 0.0, 0.0, 0.0);
    s += line;
  }
  s += "0 2\n";
  s += "1 0.10 0.20 0.05 0.02 0 0 0 0 0 0 0 0 0 1\n";
  s += "2 0.11 0.20 0.05 0.02 0 0 0 0 0 0 0 0 0 1\n";
  s += "0\n0\n";
  return s;
}

TEST(SplitBoxRestart, StorageOfTheSplitBoxAndAtLeastEightWallPoints) {
  struct restart_case {
    int points;
    bool accepted;
  };
  for (const restart_case& k : {restart_case{5, false}, restart_case{7, false}, restart_case{8, true}}) {
    SCOPED_TRACE(k.points);
    const std::string dir = scratch_dir("splitbox_restart");
    write_file(dir + "/restart.dat", restart_text(k.points));
    captured_model cm;
    model& m = cm.m;
    bed_model(m);
    m.params.restart_file_name = "restart.dat         ";
    m.grid.cell_size = 0.05;
    int status = 0;
    {
      in_directory here(dir);
      try {
        read_restart_state(m);
      } catch (const platform::run_ended& e) {
        status = e.status;
      }
    }
    const std::string out = cm.console_text();
    if (!k.accepted) {
      EXPECT_EQ(status, 2);
      EXPECT_NE(out.find("restart file restart.dat, record 1: " + std::to_string(k.points) + " wall points"),
                std::string::npos)
          << out;
      continue;
    }
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(m.walls.zpoint(8), 0.26);
    EXPECT_EQ(m.spheres.sphere_x.size(), 2);
    EXPECT_EQ(m.beams.bcontact_x.size(), 0);
    EXPECT_EQ(m.clumps.NCL, 1);
    EXPECT_EQ(m.grid.grid_z1, 0.5);
    EXPECT_EQ(m.grid.grid_nz, 13);
  }
}

}  // namespace
