#pragma once

#include "phys_raycast/ray.hpp"

#include "phys_geom/shape.hpp"

#include <optional>

namespace phys_raycast::shapes {

/// The crossing of `ray` with the plane y = 0 within `max_distance`
/// (inclusive), normal +y from above. Unless `skip_inside` is set, a ray from
/// below hits with normal -y, and an origin on the plane hits at 0 with +y.
std::optional<RayHit> raycast(const phys_geom::shape::InfinitePlane& shape, const Ray& ray, float max_distance,
                              bool skip_inside);

}  // namespace phys_raycast::shapes
