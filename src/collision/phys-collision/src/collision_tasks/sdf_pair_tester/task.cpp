/*
 * Tests SDF pairs one record at a time and reports those that have contacts. For each pair
 * test_pair builds both field views and the frame, starts a descent from each of a series of
 * Halton points spread over the query box, and pushes the surviving candidates into contacts_,
 * which into_manifold turns into the result.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/task.hpp"

#include "phys_collision/collision_tasks/sdf_pair_tester/descent.hpp"

#include "vorrik_utils/error.hpp"

#include <cmath>
#include <limits>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

// Mirrors the digits of index behind the point, giving a value from 0 up to 1. Index 6 in base 2
// is 110, which becomes 0.011, or 0.375.
float radical_inverse(std::uint64_t index, std::uint64_t base) {
    const auto b = static_cast<float>(base);
    float weight = 1.0f / b;
    float value = 0.0f;
    for (; index > 0; index /= base) {
        value += static_cast<float>(index % base) * weight;
        weight /= b;
    }
    return value;
}

}  // namespace

// Bases 2, 3 and 5 share no factor, which keeps the axes from repeating in step. Index 1 lands at
// 1/2, 1/3 and 1/5 of the box.
Eigen::Vector3f halton_point(std::uint64_t index, const Aabb3& box) {
    const Eigen::Vector3f unit(radical_inverse(index, 2), radical_inverse(index, 3), radical_inverse(index, 5));
    return box.min + (box.max - box.min).cwiseProduct(unit);
}

void SdfPairTask::execute_batch(std::span<const SdfPair> records, BatchesReductionContext& context,
                                CollisionCallBack& callback, const shapes::ShapeContainer* container,
                                const SdfPairConfig& config) {
    if (container == nullptr) vorrik_utils::panic("ShapeContainer is required for SDF pair collision");
    for (const SdfPair& record : records) {
        const ConcaveManifold manifold = test_pair(record, *container, config);
        // The manifold lives for one iteration and is passed by reference, so a callback must copy
        // what it wants to keep.
        if (manifold.count > 0) callback.on_pair_complete(context.user_value(record.key), std::cref(manifold));
    }
}

ConcaveManifold SdfPairTask::test_pair(const SdfPair& record, const shapes::ShapeContainer& container,
                                       const SdfPairConfig& config) {
    const float m = clamped_margin(record.margin);
    if (m == std::numeric_limits<float>::infinity()) return {};
    const std::optional<SdfPairFieldView> view_a = sdf_pair_field_view(record.shape_a, container, m);
    const std::optional<SdfPairFieldView> view_b = sdf_pair_field_view(record.shape_b, container, m);
    if (!view_a || !view_b) return {};
    const SdfPairFrame frame(*view_a, *view_b, record);
    if (frame.found) {
        // Starts at 1 because index 0 would give the box's minimum corner.
        for (std::uint64_t index = 1; index <= config.initial_points; ++index) {
            const std::optional<SdfPairSample> optimized =
                optimize_sdf_query_point(*view_a, *view_b, frame, halton_point(index, frame.query_box), config);
            // A failed descent costs only its own seed; the others still run.
            if (!optimized) continue;
            if (const auto candidate = filtered_sdf_candidate(*view_a, *view_b, frame, *optimized, config, m)) {
                contacts_.push(*candidate, config);
            }
        }
    }
    // Nothing here clears contacts_, so the next record relies on into_manifold to leave it empty.
    return contacts_.into_manifold(record, config);
}

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
