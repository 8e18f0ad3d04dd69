#pragma once

// The shape plug-in of height fields. For each pair of a height field with
// another shape it bounds the other shape in the field's frame, visits the
// cells under that box and queues one triangle sub-pair per triangle whose
// box overlaps it, all under one key reduced as a concave pair. The visited
// range is at most `MAX_CELLS_PER_AXIS` cells along each grid axis: a shape
// spanning more keeps the window around its middle and the cut is logged once.

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/height_field/shape.hpp"

#include "phys_geom/aabb3.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace phys_collision::height_field::plugin {

inline constexpr std::uint64_t HEIGHT_FIELD_PLUGIN_ID = 0xA92AF226;

/// Bounds the records one pair may queue per step (at most 2 · 64² triangles).
inline constexpr std::size_t MAX_CELLS_PER_AXIS = 64;

struct MidPhaseResult {
    Eigen::Quaternionf other_orientation = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf field_orientation = Eigen::Quaternionf::Identity();
    /// The other shape's box in the field's frame.
    phys_geom::aabb3::Aabb3 other_bounds{};
    std::size_t col_start = 0;
    std::size_t row_start = 0;
    /// Inclusive, at most `ncol`.
    std::size_t col_end = 0;
    /// Inclusive, at most `nrow`.
    std::size_t row_end = 0;
    /// Field position minus the other shape's position, world axes.
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    /// The field is shape A of the parent pair.
    bool flipped = false;
};

class HeightFieldPlugin final : public collision_tasks::CollisionShapePlugin {
public:
    std::unique_ptr<CollisionShapePlugin> clone_box() const override;
    std::uint64_t plugin_id() const override { return HEIGHT_FIELD_PLUGIN_ID; }
    void clear_pairs() override {}
    void solve_collision(const shapes::ShapeContainer&, collision_tasks::BatchesReductionContext&,
                         collision_tasks::CollisionCallBack&) override {}
    void on_pair_generate(collision_tasks::PairGenerateContext& context, const collision_tasks::PairInput& input,
                          const shapes::ShapeContainer& container) override;

    /// The cell range under `other_box` (the other shape's local box),
    /// before the window limit.
    static MidPhaseResult mid_phase(const shape::HeightField& field, const Eigen::Vector3f& offset,
                                    const Eigen::Quaternionf& orientation_a, const Eigen::Quaternionf& orientation_b,
                                    const phys_geom::aabb3::Aabb3& other_box, bool flipped);
};

}  // namespace phys_collision::height_field::plugin
