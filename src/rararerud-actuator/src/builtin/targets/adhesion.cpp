/*
 * Applies adhesion actuators, which act on a link through whatever contacts its colliders have at
 * the moment. At build time each target link is resolved to a slice of a shared collider list,
 * stored in the model as offsets plus colliders. In each step the force builder walks that slice
 * twice through the collider-to-contact map, first to count the contacts and then to give each an
 * equal share of the force. The shares are turned into joint-space forces along the paths of both
 * touching links, so the pair receives equal and opposite forces.
 */
#include "rararerud_actuator/builtin/targets/adhesion.hpp"

#include "rararerud_actuator/low/data.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/constraints/jacobi.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_hl/error.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_actuator::builtin::targets::adhesion {

namespace {

namespace tsd = tarquen_scene_descriptor::actuator;
namespace check = vorrik_utils::check;
namespace jacobi = rararerud_core::pipeline::constraints::jacobi;
namespace col = rararerud_collision::low::data;
using low::model::LowActuatorInfo;
using low::model::LowActuatorMutableParams;
using rararerud_core::model::scene::LinkTraversalPath;
using rararerud_core::model::scene::LowPhyScene;

// Angular part first, then linear. The angular part is the moment about the world origin of a unit
// force whose direction is the linear part.
jacobi::Vector6f weights(const Eigen::Vector3f& angular, const Eigen::Vector3f& linear) {
    jacobi::Vector6f w;
    w << angular, linear;
    return w;
}

/// Calls `visit(contact)` for every contact of target i's colliders, in collider order.
template <class Visit>
void for_each_contact(const AdhesionTargets& targets, std::uint64_t i, const col::ColliderToContactMap& map,
                      std::size_t num_contacts, Visit&& visit) {
    // Target i owns colliders offsets[i] up to but not including offsets[i + 1], so offsets has
    // one entry more than there are targets. Equal offsets mean no colliders and no visits.
    const std::uint64_t end = check::at(targets.offsets, i + 1);
    for (std::uint64_t c = check::at(targets.offsets, i); c < end; ++c) {
        map.for_each_contact(check::at(targets.colliders, c), [&](std::uint64_t k) {
            // The map and the contact list must come from the same step; an index beyond the list
            // stops here instead of reading past its end.
            if (k >= num_contacts) vorrik_utils::panic("Not exist contact index!");
            visit(k);
        });
    }
}

}  // namespace

builder::TargetKind AdhesionActuatorSpec::target_kind() const { return vorrik_utils::type_key<AdhesionActuatorSpec>(); }

std::unique_ptr<low::model::BuildActuatorForce> AdhesionActuatorSpec::force_builder() const {
    return std::make_unique<AdhesionActuatorForceBuilder>();
}

// Both the target and the type must fit: an adhesion actuator on a joint, or another type on a
// link, is left to other specs.
bool AdhesionActuatorSpec::matches(const builder::Actuator& actuator) const {
    return std::holds_alternative<tsd::ActuatorTarget::Link>(actuator.target.value) &&
           std::holds_alternative<tsd::ActuatorType::Adhesion>(actuator.actuator_type.value);
}

builder::LowActuatorBatch AdhesionActuatorSpec::build_low_actuators(const builder::MatchedActuators& matched,
                                                                    const rararerud_core::model::Model& model) const {
    const auto& scene = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    AdhesionTargets targets;
    builder::LowActuatorBatch out;
    for (const std::uint64_t index : matched.indices) {
        const tsd::Actuator& actuator = matched.actuators[index];
        const auto found = scene.link_names.find(std::get<tsd::ActuatorTarget::Link>(actuator.target.value).value);
        if (found == scene.link_names.end()) {
            throw rararerud_hl::error::CompileError(rararerud_hl::error::CompileError::InvalidInput{"invalid link name"});
        }
        for (const std::size_t g : scene.links.at(found->second).geoms) {
            // A geom without low-level colliders adds nothing. A link whose geoms are all like
            // that still gets an actuator, with an empty slice and therefore no force.
            if (g >= scene.geom_low_maps.size() || !scene.geom_low_maps[g].present) continue;
            const auto& map = scene.geom_low_maps[g];
            for (std::uint64_t k = 0; k < map.collider_count; ++k) targets.colliders.push_back(map.first_collider + k);
        }
        // Pushed for each actuator, even when no collider was added, to keep offsets and targets
        // in step.
        targets.offsets.push_back(targets.colliders.size());

        // Stiffness, damping and bias0 keep their zero defaults, and dyntype stays None_, so the
        // input is the control clamped to ctrlrange.
        LowActuatorMutableParams params;
        params.ctrlrange = actuator.ctrlrange;
        params.forcerange = actuator.forcerange;
        params.gain = std::get<tsd::ActuatorType::Adhesion>(actuator.actuator_type.value).value;
        params.gear = {actuator.gear[0], actuator.gear[1], actuator.gear[2]};
        const std::uint64_t n = out.actuators.size();
        // The target index is offsets.size() - 2 because the list holds a leading entry plus the
        // end just pushed: size 2 for the first actuator gives index 0. Kv with zero damping makes
        // is_implicit return false even when a force range is set, so the actuator goes to the
        // explicit list and its force builder.
        out.actuators.push_back({std::nullopt, low::model::DampingType::Kv, targets.offsets.size() - 2, index, params});
        out.ranges.emplace_back(n, n + 1);
    }
    // The lambda owns the targets, since the model builder runs it after this method has returned.
    out.modules.push_back([targets = std::move(targets)](rararerud_core::model::Model& m) { m.add_module(targets); });
    return out;
}

void AdhesionActuatorForceBuilder::build_explicit_forces(const low::model::ActuatorGroupView& view,
                                                         rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const {
    const auto* step = ctx.pipeline.entries.find<col::ContactPipelineData>();
    // Without contact data for this step there is nothing to pull on.
    if (step == nullptr) return;
    const auto& contacts = ctx.data.components.get<col::ContactData>().set.contacts;
    const auto& axes = ctx.data.components.get<rararerud_core::pipeline::forward::DofWorldAxes>().axes;
    const auto& data = ctx.data.components.get<low::data::ActuatorData>();
    const auto& params = low::model::params_of(ctx.model, ctx.data).params;
    const auto& targets = ctx.model.components().get<AdhesionTargets>();
    const auto& scene = ctx.model.components().get<LowPhyScene>();
    const auto& map = step->collider_to_contact;
    // Two separate scratch paths are needed because both are read in one call; each contact
    // refills them.
    auto path_a = ctx.mems.take<LinkTraversalPath>();
    auto path_b = ctx.mems.take<LinkTraversalPath>();
    for (const std::uint64_t j : view.indices) {
        const LowActuatorInfo& info = check::at(view.actuators, j);
        const LowActuatorMutableParams& p = check::at(params, j);
        std::size_t count = 0;
        // A separate counting pass, since the share must be known before the first contact is
        // handled. Both passes use the same walk, so the shares add up to the whole force.
        for_each_contact(targets, info.target_index, map, contacts.size(), [&](std::uint64_t) { ++count; });
        // Also keeps the division below from running with a zero count.
        if (count == 0) continue;
        // The general force law at zero length and velocity; the products are
        // kept so that an infinite stiffness or damping shows as NaN.
        float force = p.gain * low::data::actuator_input(info, p, data) + p.bias0 - p.stiffness * 0.0f - p.damping * 0.0f;
        // The range bounds the total and not each contact: a force of 12 with an upper bound of 10
        // over 4 contacts gives 2.5 each.
        if (p.forcerange) force = low::model::clamp_to(force, *p.forcerange);
        const float share = force / static_cast<float>(count);
        // Per contact: the share along n on link A at p, the opposite on link B at p + d·n.
        for_each_contact(targets, info.target_index, map, contacts.size(), [&](std::uint64_t k) {
            const col::ContactRecord& c = contacts[k];
            // The shift runs along the normal, which is also the line of the force, so apart from
            // rounding it leaves the moment unchanged.
            const Eigen::Vector3f q = c.point + c.depth * c.normal;
            path_a->rebuild_from(scene, c.link_a, false);
            path_b->rebuild_from(scene, c.link_b, false);
            // The moment on B is written n × q, which equals q × (−n), matching its reversed
            // linear part. Each entry is the effect of a unit force on one degree of freedom; it
            // is scaled by the share and added, so forces already in ctx.forces are kept.
            jacobi::for_each_link_pair_entry(jacobi::PathDofSequence(scene, path_a->links, axes),
                                             jacobi::PathDofSequence(scene, path_b->links, axes),
                                             weights(c.point.cross(c.normal), c.normal),
                                             weights(c.normal.cross(q), -c.normal),
                                             [&](std::uint64_t dof, float value) { check::at(ctx.forces, dof) += value * share; });
        });
    }
}

}  // namespace rararerud_actuator::builtin::targets::adhesion
