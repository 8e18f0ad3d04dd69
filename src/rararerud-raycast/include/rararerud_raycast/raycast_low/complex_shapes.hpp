#pragma once

#include "phys_raycast/complex_shapes.hpp"

#include "rararerud_collision/low/model.hpp"

namespace rararerud_raycast::raycast_low {

/// The model's runtime complex shapes as the per-collider ray test reads them.
class LowComplexShapes final : public phys_raycast::ComplexShapes {
public:
    explicit LowComplexShapes(const rararerud_collision::low::model::ComplexLowCollisionShapes& shapes)
        : shapes_(shapes) {}

    /// None for an index past the list, a shape whose build failed, or a
    /// runtime id that no longer resolves.
    const phys_collision::shapes::sdf::shape::SdfShape* find_sdf(std::uint64_t sdf_index) const override;
    /// None for an asset with no runtime height field or one whose build failed.
    const phys_collision::height_field::shape::HeightField* find_height_field(
        std::uint64_t hfield_index) const override;
    /// None for an index past the list, a hull whose build failed, or a
    /// runtime id that no longer resolves.
    const phys_collision::shapes::convex_hull::ConvexHull* find_convex_hull(std::uint64_t hull_index) const override;

private:
    const rararerud_collision::low::model::ComplexLowCollisionShapes& shapes_;
};

}  // namespace rararerud_raycast::raycast_low
