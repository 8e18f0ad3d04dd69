#pragma once

// The model's runtime shapes that colliders name by index rather than by size.

#include "phys_collision/height_field/shape.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"
#include "phys_collision/shapes/sdf/shape.hpp"

#include <cstdint>

namespace phys_raycast {

/// Read-only view of the runtime shapes kept for the narrow phase; shared by
/// every thread that casts rays against one model.
class ComplexShapes {
public:
    virtual ~ComplexShapes() = default;

    /// The SDF shape a collider names by its low-level SDF index; nullptr when
    /// the index names no runtime shape (no SDF set, an index beyond it, an
    /// empty slot or a slot reused since).
    virtual const phys_collision::shapes::sdf::shape::SdfShape* find_sdf(std::uint64_t sdf_index) const = 0;
    /// The height field a collider names by its low-level height-field index;
    /// nullptr when the index names no runtime shape, as for `find_sdf`.
    virtual const phys_collision::height_field::shape::HeightField* find_height_field(
        std::uint64_t hfield_index) const = 0;
    /// The convex hull a collider names by its low-level hull index; nullptr
    /// when the index names no runtime shape, as for `find_sdf`.
    virtual const phys_collision::shapes::convex_hull::ConvexHull* find_convex_hull(
        std::uint64_t hull_index) const = 0;
};

}  // namespace phys_raycast
