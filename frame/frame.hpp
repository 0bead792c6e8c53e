// Routines of the frame model: deck, element matrices, band storage and
// solver, Newmark stepping and the coupling with the particle engine.
#pragma once

#include <cstdint>

#include "particle/model.hpp"

// Frame deck TRAVLOK.INP on unit 10 (opened by the main program).
void read_frame_deck(model& m);
// The frame model's storage for its counts as they stand (all_nodes node
// rows): deck data, global vectors, the load table and the fixed-size element
// and beam-contact work arrays. With every count 0 it is the empty frame of a
// run without one.
void alloc_frame_model(model& m, std::int32_t all_nodes);
void alloc_node_positions(model& m, std::int32_t count);
// Node-position stage: n_beam_elem, n_beam_draw, current and reference positions.
void set_node_positions(model& m);

// Element matrices on the deck geometry. flag 1: local matrix, T and L only;
// any other flag: also the global matrix T^T k T. Return the element length.
double frame_element_stiffness(frame_model& f, std::int32_t e, std::int32_t flag);
double frame_element_mass(frame_model& f, std::int32_t e, std::int32_t flag, double density);

// Band assembly, damping, penalties and loads.
void compute_band_width(model& m);
void assemble_frame(model& m);
void form_damping(model& m);
void compute_penalty_number(model& m);
void add_element_loads(model& m);
void apply_supports(model& m);
void apply_constraints(model& m);
// The whole frame set-up after the deck is read: band width, assembly,
// damping, penalty number, element loads, supports, node positions.
void frame_setup(model& m);

// Gauss elimination on the upper band without pivoting; B receives the
// solution, A is destroyed.
void banded_solve(platform::io_context& io, arr2<double>& A, vec1<double>& B, std::int32_t n,
                  std::int32_t bw);
// y = S x for the symmetric matrix S held in band form in A.
void band_product(const arr2<double>& A, const vec1<double>& x, std::int32_t n, std::int32_t bw,
                  vec1<double>& y);

// Newmark average acceleration, one frame step every 20 particle steps.
void newmark_setup(model& m);
void frame_step(model& m);
void element_end_forces(model& m);
void newmark_inertia_load(double beta, double gamma, std::int32_t n, const vec1<double>& U,
                          const vec1<double>& V, const vec1<double>& A, const arr2<double>& M,
                          vec1<double>& out, double dt, std::int32_t bw);
void newmark_damping_load(double beta, double gamma, std::int32_t n, const vec1<double>& U,
                          const vec1<double>& V, const vec1<double>& A, const arr2<double>& C,
                          vec1<double>& out, double dt, std::int32_t bw);
void update_node_positions(model& m, std::int32_t count, const vec1<double>& D);
