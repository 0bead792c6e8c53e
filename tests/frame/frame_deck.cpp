// The frame deck TRAVLOK.INP: its record rules, the frame model it leaves,
// the node-position stage, the set-up console records, and the decks the
// frame cannot be built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame.hpp"
#include "frame_deck_builder.hpp"
#include "support/test_support.hpp"

namespace {

using frame_decks::deck;

// Two elements along x (nodes 1-2-3) oriented by reference point 4, clamped
// at node 1, loaded at node 3.
deck base_deck() {
  // The deck writer takes the element, material, support, load and constraint counts from the
  // vector sizes, but the node counts from these two fields. A test that adds a node record must
  // raise one of them too, or the count record and the node block disagree.
  deck d;
  d.node_count = 3;
  d.extra_node_count = 1;
  // Four records for 3 frame nodes plus 1 extra node. The reference point at y = 1 lies off the x
  // axis, so it fixes the direction of local y for both elements.
  d.nodes = {{1, 0.0, 0.0, 0.0}, {2, 1.0, 0.0, 0.0}, {3, 2.0, 0.0, 0.0}, {4, 0.0, 1.0, 0.0}};
  // After the element number come the two end nodes, the reference point, the material number,
  // then A, Iy, Iz, J and the two uniform loads, which are zero here.
  d.elements = {{1, 1, 2, 4, 1.0, 0.01, 3e-5, 5e-5, 2e-5, 0.0, 0.0},
                {2, 2, 3, 4, 1.0, 0.01, 3e-5, 5e-5, 2e-5, 0.0, 0.0}};
  d.clamp(1);
  // Degrees of freedom are numbered 6 * (node - 1) + component, so 14 = 6 * 2 + 2 is the y
  // direction of node 3.
  d.loads = {{14, 100.0}};
  d.materials = {{1, 2.1e11, 8.1e10}};
  return d;
}

// Expected console text goes through the platform formatter, so the tests spell out values and not
// column widths. One record may come back as several lines, and each gets its own newline.
std::string free_lines(const std::vector<platform::out_item>& items) {
  std::string s;
  for (const auto& line : platform::format_free(items)) s += line + "\n";
  return s;
}

// Runs a reader or set-up stage expecting the run to end; returns status and message.
platform::run_ended expect_end(const std::function<void()>& run) {
  // Only run_ended is caught. Another exception type passes through to the test framework and
  // fails the test there.
  try {
    run();
  } catch (const platform::run_ended& e) {
    return e;
  }
  // ADD_FAILURE records the failure but does not leave the function, so a value must still be
  // returned. Status -1 matches none of the statuses the callers compare with.
  ADD_FAILURE() << "the run did not end";
  return {-1, ""};
}

}  // namespace

TEST(FrameDeck, ReadsCountsDataAndAllocatesTheModel) {
  testing_support::captured_model cm;
  model& m = cm.m;
  deck d = base_deck();
  // A load on DOF 3, the z direction of the clamped node 1, shows that loads and supports on the
  // same DOF are stored side by side at read time.
  d.loads.push_back({3, -5.5});
  // This is 1 * u(8) - 1 * u(14) = 0, which ties the y displacements of nodes 2 and 3.
  d.constraints.push_back({1.0, 8, -1.0, 14, 0.0});
  frame_decks::read_deck(m, "deck_basic", d);
  const frame_model& f = m.frame;

  EXPECT_EQ(f.node_count, 3);
  EXPECT_EQ(f.element_count, 2);
  EXPECT_EQ(f.material_count, 1);
  EXPECT_EQ(f.dimension_count, 3);
  EXPECT_EQ(f.extra_node_count, 1);
  // Counts the support records, not the DOFs: clamping node 1 writes six of them.
  EXPECT_EQ(f.displacement_count, 6);
  EXPECT_EQ(f.load_count, 2);
  EXPECT_EQ(f.constraint_count, 1);
  // 3 frame nodes times 6; the reference point has a coordinate row but no degrees of freedom.
  EXPECT_EQ(f.dof_count, 18);
  // The title is held blank-padded to 81 characters, 10 of text and 71 blanks, so a comparison
  // with the bare text would fail.
  EXPECT_EQ(f.title, std::string("test frame") + std::string(71, ' '));

  EXPECT_EQ(f.node_xyz.size1(), 4);
  EXPECT_EQ(f.node_xyz(4, 2), 1.0);
  EXPECT_EQ(f.elem_conn(2, 1), 2);
  EXPECT_EQ(f.elem_conn(2, 3), 4);
  EXPECT_EQ(f.elem_section(1, 3), 5e-5);
  // The material table has 10 rows although the deck gives one material. Material numbers index
  // these rows directly, which is why 11 and 12 are rejected further down.
  EXPECT_EQ(f.material_props.size1(), 10);
  EXPECT_EQ(f.material_props.size2(), 5);
  EXPECT_EQ(f.material_props(1, 2), 8.1e10);
  EXPECT_EQ(f.bc_dof(6), 6);
  // The load vector is indexed by DOF and not by record, so the second load record lands in entry
  // 3.
  EXPECT_EQ(f.load_vector(14), 100.0);
  EXPECT_EQ(f.load_vector(3), -5.5);
  EXPECT_EQ(f.mpc_dof(1, 2), 14);
  EXPECT_EQ(f.mpc_coef(1, 2), -1.0);

  // One entry per degree of freedom in each of these, so reference points must not enter their
  // size.
  for (const vec1<double>* v : {&f.load_copy, &f.accel_rhs, &f.inertia_load, &f.damping_load, &f.effective_load,
                                &f.frame_displacement, &f.frame_velocity, &f.frame_acceleration,
                                &f.new_displacement, &f.new_velocity, &f.new_acceleration}) {
    EXPECT_EQ(v->size(), 18);
  }
  for (int i = 1; i <= 18; ++i) EXPECT_EQ(f.new_displacement(i), 0.0);
  EXPECT_EQ(f.elem_k_local.size1(), 12);
  EXPECT_EQ(f.elem_m_global.size2(), 12);
  EXPECT_EQ(f.elem_vec_b.size(), 12);
  EXPECT_EQ(f.elem_end_force.size(), 12);
  // The deck read also leaves storage outside the frame model at its full size: the load table and
  // the small beam arrays below.
  EXPECT_EQ(m.load_table.size(), 6001);
  for (const arr2<double>* r : {&m.beams.beam_rot_a, &m.beams.beam_rot_b, &m.beams.beam_rot_c, &m.beams.beam_rot_d}) {
    EXPECT_EQ(r->size1(), 3);
    EXPECT_EQ(r->size2(), 3);
  }
  for (const vec1<double>* v : {&m.beams.beam_vec_a, &m.beams.probe_local, &m.beams.beam_p1_local,
                                &m.beams.beam_p2_local, &m.beams.beam_vec_e, &m.beams.beam_contact_point,
                                &m.beams.beam_vec_f, &m.beams.beam_vec_g}) {
    EXPECT_EQ(v->size(), 3);
  }
  // The reader closes unit 10 itself and prints nothing for an accepted deck.
  EXPECT_FALSE(platform::unit_is_open(m.io, 10));
  EXPECT_EQ(cm.console_text(), "");
}

TEST(FrameDeck, RecordsInAnyOrderGiveTheSameModel) {
  deck ordered = base_deck();
  deck shuffled = ordered;
  // Reversed, the reference point comes first and element 2 precedes element 1. The models can
  // only agree if rows are chosen by the number in the record and not by its position.
  std::reverse(shuffled.nodes.begin(), shuffled.nodes.end());
  std::reverse(shuffled.elements.begin(), shuffled.elements.end());
  testing_support::captured_model a, b;
  frame_decks::read_deck(a.m, "deck_ordered", ordered);
  frame_decks::read_deck(b.m, "deck_shuffled", shuffled);
  for (int n = 1; n <= 4; ++n)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(a.m.frame.node_xyz(n, c), b.m.frame.node_xyz(n, c));
  for (int e = 1; e <= 2; ++e) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(a.m.frame.elem_conn(e, c), b.m.frame.elem_conn(e, c));
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(a.m.frame.elem_section(e, c), b.m.frame.elem_section(e, c));
  }
}

// A repeated node number keeps its last record (the row left without a
// record is an unused reference point); a repeated load keeps the later value.
TEST(FrameDeck, LaterRecordsReplaceEarlierOnes) {
  testing_support::captured_model cm;
  deck d = base_deck();
  // Rows are now 3 + 2 = 5, matching the five node records written, two of which carry number 4.
  // Row 5 is accepted without a record because no element refers to it.
  d.extra_node_count = 2;
  d.nodes.push_back({4, 0.0, 0.0, 1.0});  // row 5 stays without a record
  d.loads = {{14, 100.0}, {9, 1.0}, {14, 250.0}};
  frame_decks::read_deck(cm.m, "deck_repeat", d);
  EXPECT_EQ(cm.m.frame.node_xyz(4, 2), 0.0);
  EXPECT_EQ(cm.m.frame.node_xyz(4, 3), 1.0);
  // The repeated load replaces the first one: 250, not the sum 350.
  EXPECT_EQ(cm.m.frame.load_vector(14), 250.0);
  EXPECT_EQ(cm.m.frame.load_vector(9), 1.0);
}

TEST(FrameDeck, ElementMaterialIsTruncated) {
  testing_support::captured_model cm;
  deck d = base_deck();
  d.elements[1].mat = 2.7;
  d.materials.push_back({2, 7.0e10, 2.6e10});
  frame_decks::read_deck(cm.m, "deck_material", d);
  // The stored number keeps its fraction; truncation to material 2 happens when the number is used
  // as an index.
  EXPECT_EQ(cm.m.frame.elem_material(2), 2.7);
  const double L = frame_element_stiffness(cm.m.frame, 2, 1);
  // The element is 1 long, so the entry is 7.0e10 * 0.01 = 7.0e8; material 1 would give 2.1e9.
  EXPECT_DOUBLE_EQ(cm.m.frame.elem_k_local(1, 1), 7.0e10 * 0.01 / L);
}

// With no constraints the deck may end right after the materials; with
// constraints the text line before them must be there.
TEST(FrameDeck, ConstraintBlockOnlyWhenCounted) {
  {
    testing_support::captured_model cm;
    std::string text = frame_decks::deck_text(base_deck());
    text.pop_back();  // not even a final newline
    frame_decks::read_deck_text(cm.m, "deck_no_constraints", text);
    EXPECT_EQ(cm.m.frame.constraint_count, 0);
    EXPECT_EQ(cm.m.frame.mpc_dof.size1(), 0);
    EXPECT_EQ(cm.m.frame.mpc_coef.size1(), 0);
  }
  {
    testing_support::captured_model cm;
    deck d = base_deck();
    d.constraints.push_back({1.0, 8, 1.0, 9, 0.0});
    std::string text = frame_decks::deck_text(d);
    // The 12 characters are the heading and its newline. The reader then takes the constraint
    // record itself as the text line and meets the end of the file where the record should be.
    text.erase(text.find("CONSTRAINTS\n"), 12);
    const auto end = expect_end([&] { frame_decks::read_deck_text(cm.m, "deck_constraint_line", text); });
    EXPECT_EQ(end.status, 24);  // end of file on unit 10
  }
}

// Free-format records may run over several lines and carry trailing values.
TEST(FrameDeck, RecordsSplitOverLinesAndTrailingValues) {
  deck d = base_deck();
  std::string text = frame_decks::deck_text(d);
  auto replace = [&](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // ASSERT_NE returns from the lambda only, so a missing pattern fails the test while the rest
    // of the body still runs on the unedited text.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  // Element 1 breaks off after its second end node and goes on in the next line, so the reader has
  // to keep collecting values until the record is full.
  replace("\n1 1 2 4 1 ", "\n1 1 2\n 4 1 ");
  // Node 2 is complete after four values. The rest of its line must be dropped, or 99 would be
  // taken as the next node number.
  replace("\n2 1 0 0\n", "\n2 1 0 0  99 junk\n");
  testing_support::captured_model a, b;
  frame_decks::read_deck_text(a.m, "deck_split", text);
  frame_decks::read_deck(b.m, "deck_plain", d);
  EXPECT_EQ(a.m.frame.elem_conn(1, 3), 4);
  EXPECT_EQ(a.m.frame.elem_section(1, 4), b.m.frame.elem_section(1, 4));
  EXPECT_EQ(a.m.frame.node_xyz(2, 1), 1.0);
}

TEST(FrameDeck, UnreadableIntegerEndsTheRun) {
  testing_support::captured_model cm;
  std::string text = frame_decks::deck_text(base_deck());
  // Replaces the 9 characters of node 2's record, newlines included. A node number is read as an
  // integer and 2.5 is an error, whereas the element material is read as a real and may carry a
  // fraction.
  text.replace(text.find("\n2 1 0 0\n"), 9, "\n2.5 1 0 0\n");
  const auto end = expect_end([&] { frame_decks::read_deck_text(cm.m, "deck_conversion", text); });
  EXPECT_EQ(end.status, 64);
}

TEST(NodePositions, CurrentAndReferencePositionsFromTheDeck) {
  testing_support::captured_model cm;
  model& m = cm.m;
  deck d = base_deck();
  // In the base deck y and z are zero at all frame nodes, so mixed-up components would go unseen.
  // Distinct values at node 2 expose them.
  d.nodes[1] = {2, 1.0, 0.25, -0.5};
  frame_decks::read_deck(m, "deck_positions", d);
  set_node_positions(m);
  const frame_model& f = m.frame;
  EXPECT_EQ(m.beams.n_beam_elem, 2);
  EXPECT_EQ(m.beams.n_beam_draw, 2);
  // Fatal on purpose, as the loop below indexes these arrays up to 3.
  ASSERT_EQ(f.node_x.size(), 3);  // reference points are not copied
  for (const vec1<double>* v : {&f.node_y, &f.node_z, &f.node_x0, &f.node_y0, &f.node_z0}) EXPECT_EQ(v->size(), 3);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(f.node_x(n), f.node_xyz(n, 1));
    EXPECT_EQ(f.node_y(n), f.node_xyz(n, 2));
    EXPECT_EQ(f.node_z(n), f.node_xyz(n, 3));
    EXPECT_EQ(f.node_x0(n), f.node_x(n));
    EXPECT_EQ(f.node_y0(n), f.node_y(n));
    EXPECT_EQ(f.node_z0(n), f.node_z(n));
  }
  EXPECT_EQ(f.node_y(2), 0.25);
  // Allocating for zero nodes empties the arrays again; f refers to the same model and sees it.
  alloc_node_positions(m, 0);
  EXPECT_EQ(f.node_x.size(), 0);
}

TEST(FrameSetup, ConsoleRecordsOfBandWidthAndAssembly) {
  testing_support::captured_model cm;
  model& m = cm.m;
  frame_decks::read_deck(m, "deck_console", base_deck());
  frame_setup(m);
  // Each element joins neighbouring nodes, so the half band width is (1 + 1) * 6 = 12.
  std::string expected = free_lines({"Bandwidth = ", 12});
  for (int e = 1; e <= 2; ++e) {
    expected += free_lines({"Forming Stiffness Matrix of Element ", e});
    expected += free_lines({".... Placing in Global Locations"});
  }
  EXPECT_EQ(cm.console_text(), expected);
  // One row per DOF and one column per band position, with the diagonal in column 1.
  EXPECT_EQ(m.frame.k_band.size1(), 18);
  EXPECT_EQ(m.frame.k_band.size2(), 12);
  for (const arr2<double>* a : {&m.frame.m_band, &m.frame.c_band, &m.frame.keff_work, &m.frame.keff_saved, &m.frame.m_work}) {
    EXPECT_EQ(a->size1(), 18);
    EXPECT_EQ(a->size2(), 12);
  }
  EXPECT_EQ(m.frame.node_end_force.size(), 18);
  // Rayleigh damping with the single-precision coefficients widened, formed
  // before the supports stiffen the diagonals of node 1.
  for (int i = 1; i <= 18; ++i)
    for (int j = i <= 6 ? 2 : 1; j <= 12; ++j)
      EXPECT_EQ(m.frame.c_band(i, j),
                0.2720000147819519 * m.frame.k_band(i, j) + 0.004999999888241291 * m.frame.m_band(i, j));
}

TEST(FrameSetup, NoElementsPrintsOnlyTheBandWidth) {
  testing_support::captured_model cm;
  model& m = cm.m;
  deck d;
  d.node_count = 1;
  d.nodes = {{1, 0.0, 0.0, 0.0}};
  d.materials = {{1, 1.0, 1.0}};
  frame_decks::read_deck(m, "deck_no_elements", d);
  frame_setup(m);
  // With no element to span any nodes the width stays 0, and no assembly records follow.
  EXPECT_EQ(cm.console_text(), free_lines({"Bandwidth = ", 0}));
  EXPECT_EQ(m.beams.n_beam_elem, 0);
}

// Decks outside what the frame can be built from end at read time with a
// message naming the file, the record and the value.
TEST(FrameDeck, DecksOutsideTheLimitsAreRejected) {
  struct bad_deck {
    // The name also becomes part of the scratch directory, so it should be distinct for each case.
    const char* name;
    std::function<void(deck&)> edit;
    std::vector<std::string> words;  // all must be in the message
  };
  // Faults inside a record are reported by its position in the deck, so editing nodes[1] gives
  // node record 2. Gaps are reported by the number that lacks a record: renumbering node 2 as 1
  // leaves element 1 with an undefined end node. The last two cases exceed the 32-bit limit of
  // 2147483647, yet the message must show the true value, such as 400000000 * 6 = 2400000000.
  const std::vector<bad_deck> cases = {
      {"node_number", [](deck& d) { d.nodes[1].n = 9; }, {"node record 2", "node number 9", "1 to 4"}},
      {"element_number", [](deck& d) { d.elements[0].e = 5; }, {"element record 1", "element number 5"}},
      {"end_node_reference", [](deck& d) { d.elements[1].n2 = 4; }, {"element record 2", "end node 4", "1 to 3"}},
      {"end_node_zero", [](deck& d) { d.elements[0].n1 = 0; }, {"element record 1", "end node 0"}},
      {"reference_point", [](deck& d) { d.elements[0].n3 = 7; }, {"element record 1", "reference point 7"}},
      {"element_material", [](deck& d) { d.elements[1].mat = 11.0; }, {"element record 2", "material number 11"}},
      {"element_material_low", [](deck& d) { d.elements[0].mat = 0.5; }, {"element record 1", "material number 0.5"}},
      {"material_record", [](deck& d) { d.materials[0].m = 12; }, {"material record 1", "material number 12"}},
      {"support_dof", [](deck& d) { d.supports[3].dof = 99; }, {"support record 4", "degree of freedom 99", "1 to 18"}},
      {"load_dof", [](deck& d) { d.loads[0].dof = 0; }, {"load record 1", "degree of freedom 0"}},
      {"constraint_dof", [](deck& d) { d.constraints.push_back({1.0, 3, 1.0, 19, 0.0}); },
       {"constraint record 1", "degree of freedom 19"}},
      {"missing_node", [](deck& d) { d.nodes[1].n = 1; }, {"element 1", "end node 2", "no node record"}},
      {"missing_material", [](deck& d) { d.elements[1].mat = 2.0; },
       {"element 2", "material 2", "no material record"}},
      {"missing_element", [](deck& d) { d.elements[1].e = 1; }, {"element 2", "no element record"}},
      {"nodes_per_element", [](deck& d) { d.nodes_per_element = 3; }, {"first count record", "nodes_per_element 3"}},
      {"dofs_per_node", [](deck& d) { d.dofs_per_node = 3; }, {"first count record", "dofs_per_node 3"}},
      {"extra_nodes", [](deck& d) { d.extra_node_count = -1; d.nodes.pop_back(); },
       {"first count record", "extra_node_count -1"}},
      {"zero_length", [](deck& d) { d.nodes[2] = {3, 1.0, 0.0, 0.0}; },
       {"element 2", "end nodes 2 and 3", "one place"}},
      {"reference_on_axis", [](deck& d) { d.nodes[3] = {4, 5.0, 0.0, 0.0}; },
       {"element 1", "reference point 4", "axis"}},
      {"section_area", [](deck& d) { d.elements[1].A = -0.01; }, {"element record 2", "A = -0.01"}},
      {"torsion_constant", [](deck& d) { d.elements[0].J = 0.0; }, {"element record 1", "J = 0"}},
      {"young_modulus", [](deck& d) { d.materials[0].E = -2.1e11; }, {"material record 1", "E = -2.1e+11"}},
      {"shear_modulus", [](deck& d) { d.materials[0].G = 0.0; }, {"material record 1", "G = 0"}},
      {"dof_count", [](deck& d) { d.node_count = 400000000; },
       {"first count record", "node_count x dofs_per_node = 2400000000"}},
      {"node_rows", [](deck& d) { d.extra_node_count = 2147483647; },
       {"first count record", "node_count + extra_node_count = 2147483650"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::captured_model cm;
    // Each case edits a fresh base deck, so exactly one edit can be the cause of the rejection.
    deck d = base_deck();
    c.edit(d);
    const auto end = expect_end([&] { frame_decks::read_deck(cm.m, std::string("reject_") + c.name, d); });
    // Rejected input has its own status 2, distinct from 24 for end of file and 64 for an
    // unreadable number.
    EXPECT_EQ(end.status, 2);
    EXPECT_NE(end.message.find("TRAVLOK.INP"), std::string::npos) << end.message;
    for (const auto& w : c.words) EXPECT_NE(end.message.find(w), std::string::npos) << end.message << " / " << w;
  }
}

// Counts that promise more records than the deck has lines: the deck ends
// before they are read, and the run ends there, before storage is made.
TEST(FrameDeck, CountsBeyondTheDeckEndAtEndOfFile) {
  // 300000000 nodes give 1800000000 degrees of freedom, still within 32 bits, so the count record
  // passes and the shortage of records is what ends the run.
  const std::vector<std::pair<const char*, std::function<void(deck&)>>> cases = {
      {"nodes", [](deck& d) { d.node_count = 300000000; }},
      {"supports", [](deck& d) { d.supports.resize(40, {1, 0.0}); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    testing_support::captured_model cm;
    deck d = base_deck();
    edit(d);
    std::string text = frame_decks::deck_text(d);
    // Size 40 picks out the supports case, since the base deck has six. Everything from the LOADS
    // heading on is dropped.
    if (d.supports.size() == 40) text.resize(text.find("LOADS"));  // the deck ends among the supports
    const auto end = expect_end([&] { frame_decks::read_deck_text(cm.m, std::string("eof_") + name, text); });
    // Status 24 and not 64 means the shortage is found before the ELEMENTS heading is converted as
    // a fifth node.
    EXPECT_EQ(end.status, 24);
    EXPECT_NE(end.message.find("end-of-file during read, unit 10, file"), std::string::npos) << end.message;
    // No coordinate storage exists yet; for the nodes case it would take about 7.2 GB.
    EXPECT_EQ(cm.m.frame.node_xyz.size1(), 0);
  }
}

// Outside the tests the rejection ends the process with its status.
TEST(FrameDeckDeathTest, RejectedDeckExitsWithInputStatus) {
  deck d = base_deck();
  // Only rows 1 to 4 exist, so reference point 7 is rejected.
  d.elements[0].n3 = 7;
  const std::string dir = testing_support::scratch_dir("reject_exit");
  testing_support::write_file(dir + "/TRAVLOK.INP", frame_decks::deck_text(d));
  // The block runs in a child process, so the exit does not stop the test program. It uses a plain
  // model instead of captured_model, and the exit code equals the status checked in the rejection
  // table.
  EXPECT_EXIT(
      {
        model m;
        platform::open_unit(m.io, 10, dir + "/TRAVLOK.INP", platform::file_status::old_file);
        read_frame_deck(m);
      },
      ::testing::ExitedWithCode(2), "");
}
