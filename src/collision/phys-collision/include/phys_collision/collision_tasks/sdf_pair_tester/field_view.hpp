#pragma once

// One side of an SDF pair seen as a signed-distance field: a cooked SDF shape
// of the container, or the exact field of a sphere, cuboid, capsule or
// cylinder, answering within its domain box.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/shapes/sdf/capsule.hpp"
#include "phys_collision/shapes/sdf/cuboid.hpp"
#include "phys_collision/shapes/sdf/cylinder.hpp"
#include "phys_collision/shapes/sdf/shape.hpp"
#include "phys_collision/shapes/sdf/sphere.hpp"

#include <optional>
#include <variant>

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks::sdf_pair_tester {

using phys_geom::aabb3::Aabb3;

class SdfPairFieldView {
public:
    using Field = std::variant<const shapes::sdf::shape::SdfShape*, shapes::sdf::sphere::AnalyticSphereField,
                               shapes::sdf::cuboid::AnalyticCuboidField, shapes::sdf::capsule::AnalyticCapsuleField,
                               shapes::sdf::cylinder::AnalyticCylinderField>;

    explicit SdfPairFieldView(Field field) : field_(field) {}

    /// Where the field answers.
    const Aabb3& domain() const;
    /// The box around the shape's surface.
    const Aabb3& shape_bound() const;
    shapes::sdf::SdfSampleResult sample(const Eigen::Vector3f& point) const;

private:
    Field field_;
};

/// The field of one pair shape with the margin `margin` (clamped at 0, NaN as
/// 0) around an analytic shape; none for an SDF id that does not resolve or a
/// shape whose sizes are not usable.
std::optional<SdfPairFieldView> sdf_pair_field_view(const SdfPairShape& shape, const shapes::ShapeContainer& container,
                                                    float margin);

/// max(margin, 0), with NaN taken as 0.
inline float clamped_margin(float margin) { return margin > 0.0f ? margin : 0.0f; }

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
