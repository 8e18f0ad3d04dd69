#pragma once

// Pairs the narrow phase cannot test yet, or for which no test is defined
// (two infinite planes), must not stop a step: they are skipped, producing no
// contact, and the first skip of each kind pair in the process is logged as a
// warning. Every such skip goes through here.

#include "phys_collision/shape.hpp"

#include <cstddef>
#include <string_view>

namespace phys_collision::collision_tasks {

/// What a skipped kind pair is known by: its batch index, or one of the slots
/// after the batches.
enum class SkippedPair : std::size_t {
    /// Batches 0 .. 38 use their own index.
    InfinitePlanePair = 39,
    SdfConvexHull = 40,
    SdfInfinitePlane = 41,
    SdfEllipsoid = 42,
    SdfCustom = 43,
};

/// Logs "<count> <pair> pairs skipped: <reason>" the first time `slot` skips.
/// Returns whether it logged.
bool warn_skipped_pairs_once(std::size_t slot, std::string_view pair, std::string_view reason, std::size_t count);

/// Skips the pairs of a batch whose contact test is not built yet.
void skip_not_built(std::size_t slot, std::string_view pair, std::size_t count);

/// Skips one pair of an SDF shape with a kind it cannot collide with
/// (hull, plane, ellipsoid, custom); the warning names both kinds.
void skip_sdf_partner(ShapeKind partner);

}  // namespace phys_collision::collision_tasks
