// Model storage: extents from the counts of the moment and initial values.
#include <gtest/gtest.h>

#include <cstdint>

#include "particle/particle.hpp"
#include "support/test_support.hpp"

using testing_support::captured_model;

// 0.6 / 0.05 = 12, 2.6 / 0.05 = 52 and (1.1 - (-0.1)) / 0.05 = 24 whole cells,
// plus one each: 13 x 53 x 25, the top forced to 1.1 m whatever it was.
TEST(ModelStorage, CellGridOverThePresetBox) {
  captured_model c;
  cell_grid& g = c.m.grid;
  g.grid_x0 = -0.1f;
  g.grid_y0 = -0.1f;
  g.grid_z0 = -0.1f;
  g.grid_x1 = 0.5;
  g.grid_y1 = 2.5;
  g.grid_z1 = 3.7;  // as a clump builder might leave it
  g.cell_size = 0.05;
  alloc_cell_grid(c.m);
  EXPECT_EQ(g.grid_z1, 1.100000023841858);
  EXPECT_EQ(g.grid_nx, 13);
  EXPECT_EQ(g.grid_ny, 53);
  EXPECT_EQ(g.grid_nz, 25);
  EXPECT_EQ(g.cell_members.size1(), 13);
  EXPECT_EQ(g.cell_members.size2(), 53);
  EXPECT_EQ(g.cell_members.size3(), 25);
  EXPECT_EQ(g.cell_members.size4(), 30);
  EXPECT_EQ(g.cell_count.size1(), 13);
  EXPECT_EQ(g.cell_count.size3(), 25);
  EXPECT_EQ(g.cell_members(13, 53, 25, 30), 0);
  EXPECT_EQ(g.cell_members(1, 1, 1, 1), 0);
}

// A grid that needs more memory than exists, or whose cell count does not
// fit in 64 bits, ends the run with the out-of-memory error.
TEST(ModelStorage, OversizedCellGridEndsWithError41) {
  SKIP_WHERE_ALLOCATION_FAILURE_ABORTS();
  for (double cell : {1e-4, 2e-9}) {
    SCOPED_TRACE(cell);
    captured_model c;
    cell_grid& g = c.m.grid;
    g.grid_x0 = g.grid_y0 = g.grid_z0 = -0.1;
    g.grid_x1 = 0.5;
    g.grid_y1 = 2.5;
    g.cell_size = cell;
    try {
      alloc_cell_grid(c.m);
      FAIL() << "allocated";
    } catch (const platform::run_ended& e) {
      EXPECT_EQ(e.status, 41);
      EXPECT_NE(c.console_text().find("insufficient virtual memory"), std::string::npos);
    }
  }
}

TEST(ModelStorage, SphereTableOfThreeSpheres) {
  captured_model c;
  c.m.spheres.sphere_capacity = 3;
  c.m.params.young_modulus = 7.5e7;
  c.m.params.mxnb = 10;
  alloc_sphere_arrays(c.m);
  const sphere_state& s = c.m.spheres;
  ASSERT_EQ(s.sphere_tag.size(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.sphere_tag(i), i);
    EXPECT_EQ(s.sphere_E(i), 7.5e7);
    EXPECT_EQ(s.sphere_G(i), 0.0);
    EXPECT_EQ(s.sphere_d(i), 0.0);
    EXPECT_EQ(c.m.pairs.nnb(i), 0);
  }
  EXPECT_EQ(s.sphere_x.size(), 3);
  EXPECT_EQ(s.sphere_wz.size(), 3);
  EXPECT_EQ(c.m.pairs.pair_i.size(), 30);  // mxnb x sphere_capacity
  EXPECT_EQ(c.m.pairs.pair_us_z.size(), 30);
  EXPECT_EQ(c.m.pairs.pair_fn(30), 0.0);
}

// The wall pair list is sized by the spheres in use, not by the capacity,
// with a 32-bit product: 65536 x 65536 wraps to 0 entries.
TEST(ModelStorage, WallPairArraysSizedByNpIn32Bits) {
  struct wall_case {
    std::int32_t maxnb_Wp, np;
    platform::index_t entries;
  };
  for (const wall_case& k : {wall_case{6, 52000, 312000}, wall_case{65536, 65536, 0}}) {
    SCOPED_TRACE(k.np);
    captured_model c;
    c.m.params.maxnb_Wp = k.maxnb_Wp;
    c.m.spheres.np = k.np;
    c.m.spheres.sphere_capacity = 10;
    alloc_wall_pair_arrays(c.m);
    EXPECT_EQ(c.m.wpairs.wpair_sphere.size(), k.entries);
    EXPECT_EQ(c.m.wpairs.wpair_us_x.size(), k.entries);
    EXPECT_EQ(c.m.walls.wcontact_fn.size(), k.entries);
    EXPECT_EQ(c.m.walls.wcontact_sphere.size(), k.entries);
    EXPECT_EQ(c.m.wpairs.nwnb.size(), k.np);
  }
}

// loadbox has no frame: the beam storage exists but is empty.
TEST(ModelStorage, NoBeamElementsGiveEmptyBeamArrays) {
  captured_model c;
  c.m.params.maxnb_w = 20;
  c.m.beams.n_beam_elem = 0;
  alloc_beam_pair_arrays(c.m);
  alloc_beam_element_arrays(c.m);
  EXPECT_EQ(c.m.bpairs.bpair_elem.size(), 0);
  EXPECT_EQ(c.m.bpairs.bpair_roll_z.size(), 0);
  EXPECT_EQ(c.m.bpairs.nbnb.size(), 0);
  EXPECT_EQ(c.m.beams.elem_mu.size(), 0);
  EXPECT_EQ(c.m.beams.elem_vx.size(), 0);
}

TEST(ModelStorage, BeamElementsStartWithTheirFrictionAndRestitution) {
  captured_model c;
  c.m.params.maxnb_w = 20;
  c.m.beams.n_beam_elem = 4;
  alloc_beam_pair_arrays(c.m);
  alloc_beam_element_arrays(c.m);
  EXPECT_EQ(c.m.bpairs.bpair_sphere.size(), 80);
  EXPECT_EQ(c.m.bpairs.nbnb.size(), 4);
  for (int e = 1; e <= 4; ++e) {
    EXPECT_EQ(c.m.beams.elem_mu(e), 0.15000000596046448);
    EXPECT_EQ(c.m.beams.elem_eps(e), 0.8999999761581421);
    EXPECT_EQ(c.m.beams.elem_vz(e), 0.0);
  }
}

// The sphere-beam contact records hold one entry per listable pair: the
// sphere capacity, or maxnb_w x n_beam_elem when that is larger (the contact
// points follow the np spheres as extra particles).
TEST(ModelStorage, SphereBeamRecordsHoldEveryListablePair) {
  struct record_case {
    std::int32_t capacity, maxnb_w, n_elem;
    platform::index_t records, points;
  };
  for (const record_case& k : {record_case{100, 4, 5, 100, 200}, record_case{3, 4, 5, 20, 23}}) {
    SCOPED_TRACE(k.capacity);
    captured_model c;
    c.m.spheres.sphere_capacity = k.capacity;
    c.m.params.maxnb_w = k.maxnb_w;
    c.m.beams.n_beam_elem = k.n_elem;
    alloc_sphere_arrays(c.m);
    alloc_sphere_cell_and_load_arrays(c.m);
    EXPECT_EQ(c.m.beams.bcontact_sphere.size(), k.records);
    EXPECT_EQ(c.m.beams.bcontact_id.size(), k.records);
    EXPECT_EQ(c.m.beams.bcontact_x.size(), k.points);
    EXPECT_EQ(c.m.beams.bcontact_z.size(), k.points);
    EXPECT_EQ(c.m.loads.load_elem.size(), k.records);
    EXPECT_EQ(c.m.loads.load_nodal.size1(), 3);
    EXPECT_EQ(c.m.loads.load_nodal.size2(), 2);
    EXPECT_EQ(c.m.loads.load_nodal.size3(), k.records);
    EXPECT_EQ(c.m.loads.n_load_rec, 0);
    EXPECT_EQ(c.m.grid.sphere_cell_ix.size(), k.capacity);
    EXPECT_EQ(c.m.grid.sphere_cell_iz(k.capacity), 0);
  }
}

TEST(ModelStorage, ClumpAndWallStorage) {
  captured_model c;
  c.m.clumps.NCL = 2;
  c.m.clumps.max_clump_size = 81;
  c.m.spheres.np = 5;
  alloc_clump_arrays(c.m);
  EXPECT_EQ(c.m.clumps.clump_member.size1(), 2);
  EXPECT_EQ(c.m.clumps.clump_member.size2(), 81);
  EXPECT_EQ(c.m.clumps.clump_rot.size1(), 2);
  EXPECT_EQ(c.m.clumps.clump_rot.size3(), 3);
  EXPECT_EQ(c.m.clumps.clump_q0(2), 0.0);
  EXPECT_EQ(c.m.spheres.sphere_clump.size(), 5);

  c.m.walls.Nwall = 11;
  c.m.walls.NP3 = 8;
  alloc_wall_arrays(c.m);
  alloc_wall_points(c.m);
  EXPECT_EQ(c.m.walls.wall_fz.size(), 11);
  EXPECT_EQ(c.m.walls.wall_mu(11), 0.0);
  EXPECT_EQ(c.m.walls.zpoint.size(), 8);
  // Created again with a new count, the old contents are dropped.
  c.m.walls.zpoint(8) = 1.0;
  c.m.walls.NP3 = 9;
  alloc_wall_points(c.m);
  EXPECT_EQ(c.m.walls.zpoint.size(), 9);
  EXPECT_EQ(c.m.walls.zpoint(8), 0.0);
  // A negative count gives empty arrays.
  c.m.walls.Nwall = -1;
  alloc_wall_arrays(c.m);
  EXPECT_EQ(c.m.walls.wall_vx.size(), 0);
}
