#pragma once

// The placement of an SDF pair's second shape in the first shape's frame, the
// box in which the two surfaces can touch, and samples of both fields at one
// point of that frame.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/field_view.hpp"

#include <Eigen/Geometry>

#include <variant>

namespace phys_collision::collision_tasks::sdf_pair_tester {

/// Both fields at one point of the first frame; the second gradient is
/// rotated into the first frame.
struct SdfPairSample {
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
    float distance_a = 0.0f;
    float distance_b = 0.0f;
    Eigen::Vector3f gradient_a = Eigen::Vector3f::Zero();
    Eigen::Vector3f gradient_b = Eigen::Vector3f::Zero();
};

using SdfPairSampleResult = std::variant<SdfPairSample, shapes::sdf::SdfQueryError>;

/// A point p_a of the first frame lies at r⁻¹(p_a) − t in the second frame; a
/// point p_b of the second frame at r(p_b) + c in the first.
struct SdfPairFrame {
    /// False when the surfaces are out of reach or the query box is empty.
    bool found = false;
    /// Where both fields answer and both surfaces may lie within the margin.
    Aabb3 query_box;
    Eigen::Quaternionf r_inv = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf r = Eigen::Quaternionf::Identity();
    Eigen::Vector3f t = Eigen::Vector3f::Zero();
    /// The second origin in the first frame.
    Eigen::Vector3f c = Eigen::Vector3f::Zero();

    SdfPairFrame(const SdfPairFieldView& view_a, const SdfPairFieldView& view_b, const SdfPair& record);

    /// Samples A at `point` and B at its place in the second frame; the first failure is returned.
    SdfPairSampleResult sample(const SdfPairFieldView& view_a, const SdfPairFieldView& view_b,
                               const Eigen::Vector3f& point) const;
};

/// The box around the eight corners of `box` carried by p ↦ r(p) + c.
Aabb3 transform_b_bound_to_a(const Aabb3& box, const Eigen::Quaternionf& r, const Eigen::Vector3f& c);

/// The point clamped into `box` per axis; NaN stays NaN. The box must be ordered.
Eigen::Vector3f clamp_point_to_aabb(const Eigen::Vector3f& point, const Aabb3& box);

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
