// The frame deck TRAVLOK.INP (unit 10): title, counts, nodes and reference
// points, elements, supports, nodal loads, materials and two-point
// constraints, each block after a text line; and the node positions that the
// particle engine sees.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame.hpp"
#include "platform/input_checks.hpp"
#include "platform/numeric.hpp"

namespace {

constexpr int deck_unit = 10;
// The largest length of the model: the box sizes are held to it.
constexpr double largest_support_displacement = 1000.0;
constexpr int material_rows = 10;

// A deck the frame cannot be built from: name the file, the record and the value.
[[noreturn]] void reject(model& m, const std::string& record, const std::string& what) {
  platform::reject_input(m.io, platform::unit_file_name(m.io, deck_unit) + ", " + record + ": " + what);
}

std::string range_text(std::int32_t hi) { return "1 to " + std::to_string(hi); }

std::string real_text(double v) {
  std::string s = platform::format_free({v}).front();
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void check_dof(model& m, const std::string& record, std::int32_t d) {
  if (d < 1 || d > m.frame.dof_count) {
    reject(m, record, "degree of freedom " + std::to_string(d) + " is outside " +
                          range_text(m.frame.dof_count));
  }
}

platform::input_site deck_site(model& m, const std::string& record) {
  return {m.io, platform::unit_file_name(m.io, deck_unit) + ", " + record};
}

// One free-format record; every real of the deck is a finite number.
void read_record(model& m, const std::string& record, const std::vector<platform::in_ref>& targets) {
  platform::read_free(m.io, deck_unit, targets);
  platform::require_finite_reals(deck_site(m, record), targets);
}

// Every read starts at a new line, so a deck that has fewer lines left than
// its counts announce records ends before they are read. It ends here, before
// storage is made for them.
void require_records_for_counts(model& m) {
  const frame_model& f = m.frame;
  auto records = [](std::int32_t n) { return static_cast<std::int64_t>(n > 0 ? n : 0); };
  const std::int64_t nodes = records(f.node_count) + records(f.extra_node_count);
  // A text line before each block; the constraints have theirs only when counted.
  const std::int64_t needed = nodes + records(f.element_count) + records(f.displacement_count) +
                              records(f.load_count) + records(f.material_count) + records(f.constraint_count) + 5 +
                              (f.constraint_count >= 1 ? 1 : 0);
  const std::int64_t left = platform::records_left(m.io, deck_unit);
  if (left < needed)
    platform::fatal_error(m.io, 24, deck_unit,
                          "the counts announce " + std::to_string(nodes) + " node, " +
                              std::to_string(records(f.element_count)) + " element, " +
                              std::to_string(records(f.displacement_count)) + " support, " +
                              std::to_string(records(f.load_count)) + " load, " +
                              std::to_string(records(f.material_count)) + " material and " +
                              std::to_string(records(f.constraint_count)) + " constraint records, but only " +
                              std::to_string(left) + " lines follow the count records");
}

void skip_line(model& m) {
  std::string line;
  platform::read_text_line(m.io, deck_unit, line, 81);
}

// Every element must join two distinct frame nodes given by node records,
// with a reference point off its axis and a material given by a record.
void check_elements(model& m, const std::vector<char>& node_given, const std::vector<char>& elem_given,
                    const std::vector<char>& material_given) {
  frame_model& f = m.frame;
  for (std::int32_t e = 1; e <= f.element_count; ++e) {
    const std::string record = "element " + std::to_string(e);
    if (!elem_given[static_cast<std::size_t>(e)]) reject(m, record, "no element record gives it");
    for (int c = 1; c <= 3; ++c) {
      const std::int32_t n = f.elem_conn(e, c);
      if (!node_given[static_cast<std::size_t>(n)]) {
        reject(m, record, (c == 3 ? "reference point " : "end node ") + std::to_string(n) +
                              " is given by no node record");
      }
    }
    const std::int32_t mat = platform::trunc32(f.elem_material(e));
    if (!material_given[static_cast<std::size_t>(mat)]) {
      reject(m, record, "material " + std::to_string(mat) + " is given by no material record");
    }

    const std::int32_t n1 = f.elem_conn(e, 1), n2 = f.elem_conn(e, 2), n3 = f.elem_conn(e, 3);
    const double dx = f.node_xyz(n2, 1) - f.node_xyz(n1, 1);
    const double dy = f.node_xyz(n2, 2) - f.node_xyz(n1, 2);
    const double dz = f.node_xyz(n2, 3) - f.node_xyz(n1, 3);
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(L > 0.0) || !std::isfinite(L)) {
      reject(m, record, "end nodes " + std::to_string(n1) + " and " + std::to_string(n2) +
                            " are at one place (length " + real_text(L) + ")");
    }
    const double ex = dx / L, ey = dy / L, ez = dz / L;
    const double c3x = f.node_xyz(n3, 1) - f.node_xyz(n1, 1);
    const double c3y = f.node_xyz(n3, 2) - f.node_xyz(n1, 2);
    const double c3z = f.node_xyz(n3, 3) - f.node_xyz(n1, 3);
    const double cx = ey * c3z - ez * c3y;
    const double cy = ez * c3x - ex * c3z;
    const double cz = ex * c3y - ey * c3x;
    const double cn = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (!(cn > 0.0) || !std::isfinite(cn)) {
      reject(m, record, "reference point " + std::to_string(n3) + " lies on the axis through nodes " +
                            std::to_string(n1) + " and " + std::to_string(n2));
    }
  }
}

}  // namespace

// The deck data, the global vectors, the element work arrays, the load table
// and the beam-contact work arrays for the counts of the frame model; storage
// the machine cannot give ends the run with the out-of-memory error on the
// deck's unit. With every count 0 it is the empty frame of a run without one.
void alloc_frame_model(model& m, std::int32_t all_nodes) {
  frame_model& f = m.frame;
  const bool deck_open = platform::unit_is_open(m.io, deck_unit);
  const std::string storage =
      "the frame storage for the counts of " + (deck_open ? platform::unit_file_name(m.io, deck_unit) : std::string("the frame"));
  platform::guard_allocation(m.io, deck_open ? deck_unit : 0, [&] {
    f.node_xyz.create(all_nodes, 3);
    f.elem_conn.create(f.element_count, 3);
    f.elem_material.create(f.element_count);
    f.material_props.create(material_rows, 5);
    f.elem_section.create(f.element_count, 4);
    f.bc_dof.create(f.displacement_count);
    f.bc_value.create(f.displacement_count);
    f.load_vector.create(f.dof_count);
    f.elem_k_local.create(12, 12);
    f.elem_k_global.create(12, 12);
    f.mpc_dof.create(f.constraint_count, 2);
    m.load_table.create(6001);
    f.mpc_coef.create(f.constraint_count, 3);
    f.elem_udl.create(f.element_count, 2);
    f.elem_transform.create(12, 12);
    f.elem_vec_a.create(12);
    f.elem_vec_b.create(12);
    f.elem_end_force.create(12);
    f.load_copy.create(f.dof_count);
    f.inertia_load.create(f.dof_count);
    f.elem_m_global.create(12, 12);
    f.elem_m_local.create(12, 12);
    f.effective_load.create(f.dof_count);
    f.frame_displacement.create(f.dof_count);
    f.frame_velocity.create(f.dof_count);
    f.frame_acceleration.create(f.dof_count);
    f.new_displacement.create(f.dof_count, 0.0);
    f.new_acceleration.create(f.dof_count);
    f.new_velocity.create(f.dof_count);
    f.accel_rhs.create(f.dof_count);
    f.damping_load.create(f.dof_count);
    beam_contact& bc = m.beams;
    bc.beam_rot_a.create(3, 3);
    bc.beam_rot_b.create(3, 3);
    bc.beam_rot_c.create(3, 3);
    bc.beam_rot_d.create(3, 3);
    bc.beam_vec_a.create(3);
    bc.probe_local.create(3);
    bc.beam_p1_local.create(3);
    bc.beam_p2_local.create(3);
    bc.beam_vec_e.create(3);
    bc.beam_contact_point.create(3);
    bc.beam_vec_f.create(3);
    bc.beam_vec_g.create(3);
  }, storage);
}

void read_frame_deck(model& m) {
  platform::call_scope scope(m.io, "read_frame_deck");
  frame_model& f = m.frame;
  platform::io_context& io = m.io;

  skip_line(m);
  platform::read_text_line(io, deck_unit, f.title, 81);
  skip_line(m);

  read_record(m, "first count record",
              {f.node_count, f.element_count, f.material_count, f.dimension_count, f.nodes_per_element,
               f.dofs_per_node, f.extra_node_count});
  // The element matrices are 12 x 12: two end nodes of six degrees of freedom.
  if (f.nodes_per_element != 2) {
    reject(m, "first count record", "nodes_per_element " + std::to_string(f.nodes_per_element) +
                                        " is not 2");
  }
  if (f.dofs_per_node != 6) {
    reject(m, "first count record", "dofs_per_node " + std::to_string(f.dofs_per_node) + " is not 6");
  }
  // Rows 1 to node_count of the coordinates are the frame nodes.
  if (f.extra_node_count < 0) {
    reject(m, "first count record", "extra_node_count " + std::to_string(f.extra_node_count) +
                                        " is negative");
  }
  // Node rows and degrees of freedom are numbered by 32-bit integers.
  platform::require_fits32(deck_site(m, "first count record"), "node_count + extra_node_count",
                           static_cast<std::int64_t>(f.node_count) + f.extra_node_count, "the number of node rows");
  platform::require_fits32(deck_site(m, "first count record"), "node_count x dofs_per_node",
                           platform::product64(f.node_count, f.dofs_per_node), "the number of degrees of freedom");
  f.dof_count = platform::product32(f.node_count, f.dofs_per_node);

  skip_line(m);
  read_record(m, "second count record", {f.displacement_count, f.load_count, f.constraint_count});
  require_records_for_counts(m);

  const std::int32_t all_nodes = f.node_count + f.extra_node_count;
  alloc_frame_model(m, all_nodes);

  std::vector<char> node_given(static_cast<std::size_t>(all_nodes > 0 ? all_nodes : 0) + 1, 0);
  std::vector<char> elem_given(static_cast<std::size_t>(f.element_count > 0 ? f.element_count : 0) + 1, 0);
  std::vector<char> material_given(material_rows + 1, 0);

  // Nodes and reference points, in any order.
  skip_line(m);
  for (std::int32_t r = 1; r <= all_nodes; ++r) {
    std::int32_t n = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    read_record(m, "node record " + std::to_string(r), {n, x, y, z});
    if (n < 1 || n > all_nodes) {
      reject(m, "node record " + std::to_string(r),
             "node number " + std::to_string(n) + " is outside " + range_text(all_nodes));
    }
    f.node_xyz(n, 1) = x;
    f.node_xyz(n, 2) = y;
    f.node_xyz(n, 3) = z;
    node_given[static_cast<std::size_t>(n)] = 1;
  }

  // Elements, in any order.
  skip_line(m);
  for (std::int32_t r = 1; r <= f.element_count; ++r) {
    std::int32_t e = 0, n1 = 0, n2 = 0, n3 = 0;
    double mat = 0.0, A = 0.0, Iy = 0.0, Iz = 0.0, J = 0.0, wy = 0.0, wz = 0.0;
    const std::string record = "element record " + std::to_string(r);
    read_record(m, record, {e, n1, n2, n3, mat, A, Iy, Iz, J, wy, wz});
    for (const auto& [field, v] : {std::pair{"A", A}, {"Iy", Iy}, {"Iz", Iz}, {"J", J}})
      platform::require_positive(deck_site(m, record), field, v, "a section property");
    if (e < 1 || e > f.element_count) {
      reject(m, record, "element number " + std::to_string(e) + " is outside " + range_text(f.element_count));
    }
    if (n1 < 1 || n1 > f.node_count) {
      reject(m, record, "end node " + std::to_string(n1) + " is outside the frame nodes " + range_text(f.node_count));
    }
    if (n2 < 1 || n2 > f.node_count) {
      reject(m, record, "end node " + std::to_string(n2) + " is outside the frame nodes " + range_text(f.node_count));
    }
    if (n3 < 1 || n3 > all_nodes) {
      reject(m, record, "reference point " + std::to_string(n3) + " is outside " + range_text(all_nodes));
    }
    // The material number is truncated toward zero where it is used.
    if (!(mat >= 1.0 && mat < material_rows + 1.0)) {
      reject(m, record, "material number " + real_text(mat) + " is outside " + range_text(material_rows));
    }
    f.elem_conn(e, 1) = n1;
    f.elem_conn(e, 2) = n2;
    f.elem_conn(e, 3) = n3;
    f.elem_material(e) = mat;
    f.elem_section(e, 1) = A;
    f.elem_section(e, 2) = Iy;
    f.elem_section(e, 3) = Iz;
    f.elem_section(e, 4) = J;
    f.elem_udl(e, 1) = wy;
    f.elem_udl(e, 2) = wz;
    elem_given[static_cast<std::size_t>(e)] = 1;
  }

  // Supports.
  skip_line(m);
  for (std::int32_t i = 1; i <= f.displacement_count; ++i) {
    const std::string record = "support record " + std::to_string(i);
    read_record(m, record, {f.bc_dof(i), f.bc_value(i)});
    check_dof(m, record, f.bc_dof(i));
    // The penalty that imposes the support multiplies the displacement by
    // 10000 times the largest stiffness; a displacement beyond the model's
    // lengths can overflow that load.
    platform::require_within(deck_site(m, record), "displacement", f.bc_value(i), -largest_support_displacement,
                             largest_support_displacement,
                             "a prescribed support displacement lies within 1000 m (or rad) of 0");
  }

  // Nodal loads: a later record for the same degree of freedom replaces the earlier.
  skip_line(m);
  f.load_vector.fill(0.0);
  for (std::int32_t i = 1; i <= f.load_count; ++i) {
    std::int32_t d = 0;
    double value = 0.0;
    read_record(m, "load record " + std::to_string(i), {d, value});
    check_dof(m, "load record " + std::to_string(i), d);
    f.load_vector(d) = value;
  }

  // Materials: E and G.
  skip_line(m);
  for (std::int32_t i = 1; i <= f.material_count; ++i) {
    std::int32_t mat = 0;
    double E = 0.0, G = 0.0;
    const std::string record = "material record " + std::to_string(i);
    read_record(m, record, {mat, E, G});
    platform::require_positive(deck_site(m, record), "E", E, "a modulus");
    platform::require_positive(deck_site(m, record), "G", G, "a modulus");
    if (mat < 1 || mat > material_rows) {
      reject(m, "material record " + std::to_string(i),
             "material number " + std::to_string(mat) + " is outside " + range_text(material_rows));
    }
    f.material_props(mat, 1) = E;
    f.material_props(mat, 2) = G;
    material_given[static_cast<std::size_t>(mat)] = 1;
  }

  // Two-point constraints b1 u(d1) + b2 u(d2) = b3; the block is absent
  // when there are none.
  if (f.constraint_count >= 1) {
    skip_line(m);
    for (std::int32_t i = 1; i <= f.constraint_count; ++i) {
      const std::string record = "constraint record " + std::to_string(i);
      read_record(m, record, {f.mpc_coef(i, 1), f.mpc_dof(i, 1), f.mpc_coef(i, 2), f.mpc_dof(i, 2), f.mpc_coef(i, 3)});
      check_dof(m, record, f.mpc_dof(i, 1));
      check_dof(m, record, f.mpc_dof(i, 2));
    }
  }

  check_elements(m, node_given, elem_given, material_given);
  platform::close_unit(io, deck_unit);
}

void alloc_node_positions(model& m, std::int32_t count) {
  frame_model& f = m.frame;
  f.node_x.create(count, 0.0);
  f.node_y.create(count, 0.0);
  f.node_z.create(count, 0.0);
  f.node_x0.create(count, 0.0);
  f.node_y0.create(count, 0.0);
  f.node_z0.create(count, 0.0);
}

void set_node_positions(model& m) {
  frame_model& f = m.frame;
  m.beams.n_beam_draw = f.element_count;
  m.beams.n_beam_elem = f.element_count;
  alloc_node_positions(m, f.node_count);
  for (std::int32_t n = 1; n <= f.node_count; ++n) {
    f.node_x(n) = f.node_xyz(n, 1);
    f.node_y(n) = f.node_xyz(n, 2);
    f.node_z(n) = f.node_xyz(n, 3);
  }
  // The reference points only orient elements and are not copied.
  for (std::int32_t n = 1; n <= f.node_count; ++n) {
    f.node_x0(n) = f.node_x(n);
    f.node_y0(n) = f.node_y(n);
    f.node_z0(n) = f.node_z(n);
  }
}

void frame_setup(model& m) {
  compute_band_width(m);
  assemble_frame(m);
  form_damping(m);
  compute_penalty_number(m);
  add_element_loads(m);
  apply_supports(m);
  set_node_positions(m);
}
