#pragma once

// Pick-drag: a ray picks the first link it hits and an anchor on it; three
// soft rows then pull the anchor towards a target the caller moves, until
// the drag is released or the next pick replaces it.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/constraints/plugin.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>
#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>
#include <tarquen_scene_descriptor/force.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>

namespace rararerud::plugins::pickdrag {

/// The drag's spring: an acceleration spring of stiffness 1000 and damping 100.
inline constexpr float kStiffness = 1000.0f;
inline constexpr float kDamping = 100.0f;
/// Jacobian entries of this magnitude or less are left out of a row.
inline constexpr float kMinJacobian = 0.1f;

/// Per world; made by the first pick that hits anything.
struct PickDrager {
    /// The picked low-level link; none while nothing is dragged.
    std::optional<std::uint64_t> link;
    /// The anchor in the link's frame.
    Eigen::Vector3f local_anchor = Eigen::Vector3f::Zero();
    /// The link and its ancestors towards the root.
    rararerud_core::model::scene::LinkTraversalPath path;
    tarquen_scene_descriptor::force::ConstraintForceModel force_model{
        tarquen_scene_descriptor::force::ConstraintForceModel::AccelerationSpring{{kStiffness, kDamping}}};
    /// The world point the anchor is pulled to.
    Eigen::Vector3f target = Eigen::Vector3f::Zero();

    /// Casts the ray against the world; on a hit of a link other than the
    /// world link, drags that link from the hit point (also the first
    /// target) and returns the point. A ray-cast failure is logged and
    /// picks nothing; a miss leaves an existing drag as it is.
    static std::optional<Eigen::Vector3f> pick(const rararerud_core::model::Model& model,
                                               rararerud_core::data::InstanceState& state,
                                               const rararerud_raycast::raycast_low::RaycastInfo& ray);

    /// Ends the drag: no rows are built until the next pick.
    void release();
};

/// Reads world `PickDrager`, `GlobalTransforms`, `LinkKinematics`,
/// `DofWorldAxes` and `LowPhyScene`; appends up to three equality rows.
class BuildPickDragConstraint final
    : public rararerud_core::pipeline::plugin_set::Plugin<BuildPickDragConstraint,
                                                          rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    bool is_active(const rararerud_core::model::Model&) const override { return true; }
    void build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext&) const override {}
    void build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const override;
};

class PickDragPlugin final : public rararerud_hl::tsd2model::Plugin<PickDragPlugin> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kPickDragPlugin;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override { return {}; }
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud::plugins::pickdrag
