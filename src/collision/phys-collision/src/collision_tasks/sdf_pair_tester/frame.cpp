/*
 * Sets up the common frame in which two distance fields are compared, which is A's local frame.
 * The SdfPairFrame constructor derives the relative pose, rejects pairs whose bounds lie further
 * apart than the margin, and intersects the bounds into query_box, the region worth searching.
 * sample then evaluates both fields at one point of A's frame. Callers must check found before
 * using query_box.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/frame.hpp"

#include <algorithm>
#include <limits>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

float squared_box_distance(const Aabb3& a, const Aabb3& b) {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // Overlap on an axis counts as 0. Gaps of 3 and 4 on two axes give 25, which the caller
        // compares with the squared margin to avoid a root.
        const float gap = std::max({a.min[axis] - b.max[axis], b.min[axis] - a.max[axis], 0.0f});
        sum += gap * gap;
    }
    return sum;
}

// Disjoint boxes give min above max on some axis, which ordered() detects.
Aabb3 intersection(const Aabb3& a, const Aabb3& b) { return {a.min.cwiseMax(b.min), a.max.cwiseMin(b.max)}; }

Aabb3 grown(const Aabb3& box, float by) { return {box.min.array() - by, box.max.array() + by}; }

// NaN bounds fail.
bool ordered(const Aabb3& box) { return (box.min.array() <= box.max.array()).all(); }

}  // namespace

// Maps the eight corners and encloses them, so the result can be larger than the rotated box but
// never cuts into it beyond rounding. The bits of corner pick max for X (4), Y (2) and Z (1):
// corner 5 is max X, min Y, max Z.
Aabb3 transform_b_bound_to_a(const Aabb3& box, const Eigen::Quaternionf& r, const Eigen::Vector3f& c) {
    Aabb3 out{Eigen::Vector3f::Constant(std::numeric_limits<float>::infinity()),
              Eigen::Vector3f::Constant(-std::numeric_limits<float>::infinity())};
    for (int corner = 0; corner < 8; ++corner) {
        const Eigen::Vector3f p((corner & 4) ? box.max.x() : box.min.x(), (corner & 2) ? box.max.y() : box.min.y(),
                                (corner & 1) ? box.max.z() : box.min.z());
        const Eigen::Vector3f mapped = r * p + c;
        out.min = out.min.cwiseMin(mapped);
        out.max = out.max.cwiseMax(mapped);
    }
    return out;
}

// The box must be ordered, as std::clamp is undefined when the lower bound exceeds the upper.
Eigen::Vector3f clamp_point_to_aabb(const Eigen::Vector3f& point, const Aabb3& box) {
    Eigen::Vector3f out;
    for (int axis = 0; axis < 3; ++axis) out[axis] = std::clamp(point[axis], box.min[axis], box.max[axis]);
    return out;
}

SdfPairFrame::SdfPairFrame(const SdfPairFieldView& view_a, const SdfPairFieldView& view_b, const SdfPair& record) {
    // The conjugate equals the inverse only for unit quaternions, so both orientations must be
    // normalized.
    const Eigen::Quaternionf qa_inv = record.orientation_a.conjugate();
    const Eigen::Quaternionf qb_inv = record.orientation_b.conjugate();
    c = qa_inv * record.offset;
    r = qa_inv * record.orientation_b;
    r_inv = qb_inv * record.orientation_a;
    t = qb_inv * record.offset;

    const float m = clamped_margin(record.margin);
    const Aabb3& shape_a = view_a.shape_bound();
    const Aabb3 shape_b = transform_b_bound_to_a(view_b.shape_bound(), r, c);
    // This return leaves query_box and found at their initial values.
    if (squared_box_distance(shape_a, shape_b) > m * m) return;
    const Aabb3 domain = intersection(view_a.domain(), transform_b_bound_to_a(view_b.domain(), r, c));
    // Half the margin on each side suffices: boxes 0.1 apart with margin 0.1 each grow by 0.05 and
    // just meet.
    const Aabb3 surfaces = intersection(grown(shape_a, 0.5f * m), grown(shape_b, 0.5f * m));
    query_box = intersection(domain, surfaces);
    found = ordered(query_box);
}

SdfPairSampleResult SdfPairFrame::sample(const SdfPairFieldView& view_a, const SdfPairFieldView& view_b,
                                         const Eigen::Vector3f& point) const {
    const shapes::sdf::SdfSampleResult a = view_a.sample(point);
    if (const auto* error = std::get_if<shapes::sdf::SdfQueryError>(&a)) return *error;
    // r_inv * point - t carries the point from A's frame into B's. On return only the gradient is
    // rotated back, since a rigid motion leaves distances unchanged.
    const shapes::sdf::SdfSampleResult b = view_b.sample(r_inv * point - t);
    if (const auto* error = std::get_if<shapes::sdf::SdfQueryError>(&b)) return *error;
    const auto& sa = std::get<shapes::sdf::SdfSample>(a);
    const auto& sb = std::get<shapes::sdf::SdfSample>(b);
    return SdfPairSample{point, sa.distance, sb.distance, sa.gradient, r * sb.gradient};
}

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
