// Pieces of the snapshot writers shared by the track-box writers and their
// split-box variants, which differ only in the particle count the frame header
// announces and in leaving out the sphere-beam contact points.
#pragma once

#include <cstdint>

#include "particle/model.hpp"

// Frame header announcing n_particles, then one cylinder per drawn element.
void write_snapshot_frame_header(model& m, std::int32_t slot, std::int32_t n_particles);

// A sphere frame after its header: the spheres, then (with beam_points) the
// sphere-beam contact points; the force-chain frame on slot 16 and the listing
// line on slot 7.
void write_sphere_snapshot_body(model& m, std::int32_t slot, bool beam_points);

// A wall frame after its header: the spheres and the active wall contacts; the
// force-chain frame on slot 36.
void write_wall_snapshot_body(model& m, std::int32_t slot);
