/*
 * Lets a user grab a point on a link with a ray and pull the link towards a target. A pick stores
 * the link, the grabbed point in the link's frame and the target in the state's PickDrager
 * component. From then on each constraint build adds three equality rows, one per world axis, that
 * draw the point to the target. Release clears the link, and the rows stop. As the drag lives in
 * the state, states of one model are dragged independently.
 */
#include "rararerud/plugins/pickdrag.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_core/pipeline/constraints/jacobi.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_equality/low/model.hpp>
#include <rararerud_raycast/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/check.hpp>

#include <cmath>

namespace rararerud::plugins::pickdrag {

namespace {

namespace jacobi = rararerud_core::pipeline::constraints::jacobi;
using rararerud_core::data::kinematics::GlobalTransforms;
using rararerud_core::model::collider::ColliderParent;
using rararerud_core::model::scene::LowPhyScene;

constexpr std::string_view kTarget = "rararerud::plugins::pickdrag";

/// One row along a world axis: the path's DOFs whose Jacobian entry is
/// large enough, walked without allocating.
struct DragRow {
    // The row holds references and a span, not copies, so the scene, path and axes must outlive
    // it.
    const LowPhyScene& scene;
    const rararerud_core::model::scene::LinkTraversalPath& path;
    std::span<const float> dof_axes;
    jacobi::Vector6f weights;
};

template <class Add>
void for_each_entry(const DragRow& row, Add&& add) {
    jacobi::PathDofSequence(row.scene, row.path.links, row.dof_axes).for_each([&](const jacobi::PathDof& dof) {
        // Each entry is the DOF's axis dotted with the row's weights, that is, how fast the anchor
        // moves along n per unit of joint speed.
        const float j = dof.dot(row.weights);
        // Tiny entries are dropped to keep the row sparse; a NaN fails the test too.
        if (std::fabs(j) > kMinJacobian) add(dof.dof, j);
    });
}

}  // namespace

std::optional<Eigen::Vector3f> PickDrager::pick(const rararerud_core::model::Model& model,
                                                rararerud_core::data::InstanceState& state,
                                                const rararerud_raycast::raycast_low::RaycastInfo& ray) {
    std::optional<rararerud_raycast::raycast_low::RaycastResult> hit;
    try {
        rararerud_raycast::raycast_low::RaycastContext context(model, state);
        hit = context.cast_closest(ray);
    } catch (const rararerud_raycast::RaycastError& failure) {
        // A failed raycast is logged and treated as a miss, so picking does not throw for it.
        vorrik_log::warn(kTarget, "pick raycast failed: {}", failure.what());
        return std::nullopt;
    }
    if (!hit) return std::nullopt;
    // The component is created on the first hit. Until a link is set, the constraint builder
    // ignores it.
    if (state.components.find_mut<PickDrager>() == nullptr) state.components.insert(PickDrager{});
    // The hit lies at distance times direction from the origin: from (0,0,5) along (0,0,-1) at
    // distance 3 it is (0,0,2).
    const Eigen::Vector3f point = ray.ray.origin + hit->distance * ray.ray.direction;
    const auto& scene = model.components().get<LowPhyScene>();
    const ColliderParent& owner = vorrik_utils::check::at(scene.colliders, hit->collider_index).parent;
    // Only colliders on a link other than link 0 can be dragged; a hit on anything else is
    // reported as no pick.
    if (owner.kind != ColliderParent::Kind::Link || owner.index == 0) return std::nullopt;
    const auto& frame = vorrik_utils::check::at(state.components.get<GlobalTransforms>().transforms, owner.index);
    PickDrager& drag = state.components.get_mut<PickDrager>();
    // The path lists the links whose DOFs can move the grabbed one; the rows walk it later, so it
    // must match drag.link.
    drag.path.rebuild_from(scene, owner.index, false);
    drag.target = point;
    drag.link = owner.index;
    // The stored rotation takes world vectors into the link's frame.
    drag.local_anchor = frame.rotation * (point - frame.translation);
    return point;
}

// The component itself stays. The old target and anchor may remain, as they are not read while
// link is empty.
void PickDrager::release() {
    link.reset();
    path.reset();
}

void BuildPickDragConstraint::build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const {
    const auto* drag = ctx.data.components.find<PickDrager>();
    if (drag == nullptr || !drag->link) return;
    const auto& scene = ctx.model.components().get<LowPhyScene>();
    const auto& transforms = ctx.data.components.get<GlobalTransforms>();
    const auto& axes = ctx.data.components.get<rararerud_core::pipeline::forward::DofWorldAxes>();
    const auto& kinematics = ctx.data.components.get<rararerud_core::data::kinematics::LinkKinematics>();
    const auto& frame = vorrik_utils::check::at(transforms.transforms, *drag->link);
    // The inverse of the mapping in pick: the transposed rotation takes the anchor back to the
    // world, so it follows the link as it moves.
    const Eigen::Vector3f anchor = frame.rotation.transpose() * drag->local_anchor + frame.translation;
    const Eigen::Vector3f error = anchor - drag->target;
    const auto velocity = kinematics.get_link_velocity_base(*drag->link, transforms);
    // The linear part belongs to the point at the world origin, hence the cross product with the
    // full anchor position and not an offset from the link.
    const Eigen::Vector3f anchor_velocity = velocity.linear + velocity.angular.cross(anchor);
    for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3f n = Eigen::Vector3f::Unit(k);
        // Error and speed along this one axis set the row's parameters.
        const auto params =
            rararerud_equality::low::model::get_force_params(drag->force_model, error[k], anchor_velocity[k], ctx.dt);
        jacobi::Vector6f weights;
        // The angular part comes first. The order matches the velocity above, since n·(w × anchor)
        // equals w·(anchor × n). For anchor (1,0,0) and the Z axis the weights are (0,-1,0) and
        // (0,0,1).
        weights << anchor.cross(n), n;
        ctx.equality.push2(DragRow{scene, drag->path, axes.axes, weights}, params, 0.0f);
    }
}

void PickDragPlugin::build(rararerud_hl::tsd2model::BuildContext& context) const {
    // Joins the constraint plugins held in the model instead of adding a pipeline stage, so it is
    // called whenever constraints are built.
    context.model.components_mut()
        .get_mut<rararerud_core::pipeline::plugin_set::GenericPluginSet<
            rararerud_core::pipeline::constraints::plugin::ConstraintPlugin>>()
        .add(BuildPickDragConstraint{});
}

}  // namespace rararerud::plugins::pickdrag
