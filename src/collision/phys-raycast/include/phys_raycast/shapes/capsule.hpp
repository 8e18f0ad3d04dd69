#pragma once

#include "phys_raycast/ray.hpp"

#include "phys_geom/shape.hpp"

#include <optional>

namespace phys_raycast::shapes {

/// The nearest hit of `ray` within `max_distance` (inclusive), in the shape's
/// frame. A ray starting inside hits at 0, or not at all with `skip_inside`.
std::optional<RayHit> raycast(const phys_geom::shape::Capsule& shape, const Ray& ray, float max_distance,
                              bool skip_inside);

}  // namespace phys_raycast::shapes
