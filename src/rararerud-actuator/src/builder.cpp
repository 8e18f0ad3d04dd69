/*
 * Turns the descriptor's actuators into model components, plug-ins and step stages. Each
 * registered spec claims the actuators it matches and compiles them in a batch; the batches are
 * then put back into descriptor order, so that the low-level actuators, their parameters and the
 * apparent actuators can refer to each other by index. Each low-level actuator lands in the
 * explicit or the implicit list of its target kind, which decides whether a force builder or a
 * constraint row applies it. The components go into the model before the plug-ins that serve them
 * are added, and activation stages are added only when some actuator has dynamics.
 */
#include "rararerud_actuator/builder.hpp"

#include "rararerud_actuator/apparent.hpp"
#include "rararerud_actuator/body_map.hpp"
#include "rararerud_actuator/builtin/targets/adhesion.hpp"
#include "rararerud_actuator/builtin/targets/joint.hpp"
#include "rararerud_actuator/builtin/targets/tendon.hpp"
#include "rararerud_actuator/low/activation.hpp"
#include "rararerud_actuator/low/pipeline.hpp"
#include "debug_form.hpp"

#include <rararerud_core/pipeline/constraints/build.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/refuse.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_actuator::builder {

namespace {

namespace core_pipeline = rararerud_core::pipeline;
using low::model::ActuatorGroup;
using low::model::LowActuatorInfo;

using rararerud_hl::error::refuse;

// The component type is the key, so a second module of the same type is refused and the first one
// stays in place.
template <class T>
void insert_module(rararerud_core::model::Model& model, T module) {
    if (model.components().contains<T>()) refuse(fmt::format("data already exists {}", vorrik_utils::type_name<T>()));
    model.add_module(std::move(module));
}

// Appends an empty group when the kind is new. The returned reference holds only until the next
// new kind is added, since growth can move the pairs.
ActuatorGroup& group_of(std::vector<std::pair<TargetKind, ActuatorGroup>>& groups, TargetKind kind) {
    for (auto& [k, g] : groups) {
        if (k == kind) return g;
    }
    return groups.emplace_back(kind, ActuatorGroup{}).second;
}

/// The body map over joint targets; other targets are not mapped.
body_map::Body2Actuators map_bodies(const rararerud_core::model::Model& model,
                                    const std::vector<apparent::ApparentActuator>& actuators) {
    const auto& scene = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    body_map::Body2ActuatorBuilder bodies;
    for (std::size_t a = 0; a < actuators.size(); ++a) {
        const auto* joint = std::get_if<tarquen_scene_descriptor::actuator::ActuatorTarget::Joint>(
            &actuators[a].actuator.target.value);
        if (joint == nullptr) continue;
        const auto found = scene.joint_names.find(joint->value);
        if (found == scene.joint_names.end()) {
            refuse(fmt::format("Actuator target joint {} not found in scene", vorrik_utils::format::quoted(joint->value)));
        }
        const std::size_t link = scene.joints.at(found->second).link;
        // Here a is the index among the kept actuators, not the descriptor index, so the map
        // agrees with ApparentActuatorSet.
        bodies.add(scene.links.at(link).body, a);
    }
    return std::move(bodies).finish();
}

}  // namespace

bool is_implicit(DampingType damping_type, const LowActuatorMutableParams& params) {
    if (!params.forcerange) return false;
    // Ratio damping is settled before the threshold, because its number is a ratio and not a
    // damping coefficient that 1e-6 could be compared with.
    if (damping_type == DampingType::Dampratio) return true;
    if (params.damping < 0.0f) refuse("Negative damping is not supported");
    return params.damping > 1e-6f;
}

ActuatorModelBuilder::ActuatorModelBuilder() {
    register_spec(std::make_unique<builtin::targets::joint::JointActuatorSpec>());
    register_spec(std::make_unique<builtin::targets::tendon::TendonActuatorSpec>());
    register_spec(std::make_unique<builtin::targets::adhesion::AdhesionActuatorSpec>());
}

void ActuatorModelBuilder::register_spec(std::unique_ptr<ActuatorTargetSpec> spec) {
    // Dependencies are gathered at registration, so they are known before build() runs.
    for (const auto& dep : spec->deps()) deps_.push_back(dep);
    specs_.push_back(std::move(spec));
}

void ActuatorModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    auto& model = context.model;
    const std::vector<Actuator> actuators = context.world.actuators;
    const std::size_t num_specs = specs_.size();

    low::model::LowActuatorModel low;
    for (const auto& spec : specs_) {
        auto builder = spec->force_builder();
        if (!builder) continue;
        const TargetKind kind = spec->target_kind();
        // Force builders are looked up by kind alone, so two specs of one kind may not both supply
        // one. A spec without a force builder is skipped above.
        if (low.force_builder(kind) != nullptr) {
            refuse(fmt::format("Extension for target type {} already exists", kind.name));
        }
        low.force_builders.emplace_back(kind, low::model::ForceBuilderBox(std::move(builder)));
    }

    std::vector<std::vector<std::uint64_t>> matched(num_specs);
    std::vector<bool> kept(actuators.size(), false);
    for (std::size_t i = 0; i < actuators.size(); ++i) {
        for (std::size_t s = 0; s < num_specs; ++s) {
            if (!specs_[s]->matches(actuators[i])) continue;
            // The loop goes on after the first match on purpose: that is how a second matching
            // spec is noticed and refused, instead of the registration order deciding silently.
            if (kept[i]) {
                refuse(fmt::format("Multiple actuator target specs matched actuator {} {}",
                                   debug_form::target(actuators[i].target), debug_form::kind(actuators[i].actuator_type)));
            }
            matched[s].push_back(i);
            kept[i] = true;
        }
        if (!kept[i]) {
            vorrik_log::warn("rararerud_actuator::builder", "{} {} actuator is not supported now, will be ignored",
                             debug_form::target(actuators[i].target), debug_form::kind(actuators[i].actuator_type));
        }
    }

    // Collects the results per descriptor actuator, because the specs deliver them grouped by
    // target kind.
    std::vector<std::vector<std::pair<TargetKind, LowActuator>>> pending(actuators.size());
    for (std::size_t s = 0; s < num_specs; ++s) {
        if (matched[s].empty()) continue;
        const TargetKind kind = specs_[s]->target_kind();
        LowActuatorBatch batch = specs_[s]->build_low_actuators({matched[s], actuators}, model);
        for (std::size_t k = 0; k < matched[s].size(); ++k) {
            // k counts within this spec's matches and matched[s][k] leads back to the descriptor:
            // with matches {1, 4}, k = 1 is actuator 4. A range may be empty or hold several
            // low-level actuators.
            const auto [start, end] = batch.ranges.at(k);
            for (std::uint64_t j = start; j < end; ++j) pending[matched[s][k]].emplace_back(kind, batch.actuators.at(j));
        }
        for (const auto& install : batch.modules) install(model);
    }

    low::model::LowActuatorMutableParamsSet params;
    apparent::ApparentActuatorSet apparent;
    for (std::size_t i = 0; i < actuators.size(); ++i) {
        if (!kept[i]) continue;
        // Ignored actuators take no index: if the second of three is dropped, the third gets a =
        // 1. Controls are numbered the same way.
        const std::uint64_t a = apparent.actuators.size();
        const std::uint64_t s = low.actuators.size();
        for (auto& [kind, actuator] : pending[i]) {
            const std::uint64_t n = low.actuators.size();
            // The group is looked up anew for each low-level actuator, as a new kind may have
            // moved the earlier ones. The index n is shared by low.actuators and params.params, so
            // both must grow together.
            ActuatorGroup& group = group_of(low.groups, kind);
            (is_implicit(actuator.damping_type, actuator.params) ? group.implicit_indices : group.explicit_indices).push_back(n);
            low.actuators.push_back(LowActuatorInfo{actuator.mass_inertia_index, actuator.damping_type, kind,
                                                    actuator.target_index, a});
            params.params.push_back(actuator.params);
        }
        const std::uint64_t count = low.actuators.size() - s;
        // s is the position of this actuator's first parameter record, and it exists only when
        // count is above zero.
        low.first_params.push_back(count > 0 ? std::optional(params.params[s]) : std::nullopt);
        apparent.actuators.push_back({actuators[i], s, count});
        if (const auto& name = actuators[i].name) {
            // Names must be unique among kept actuators only; unnamed ones are reachable by index
            // alone.
            if (!apparent.name_to_index.emplace(*name, a).second) refuse(fmt::format("Duplicate actuator name {} ", *name));
        }
    }

    const auto with_dynamics = [&](bool early) {
        return std::any_of(params.params.begin(), params.params.end(), [&](const LowActuatorMutableParams& p) {
            return p.dyntype != low::model::DynType::None_ && p.actearly == early;
        });
    };
    // Both flags must be worked out before params is moved into the model below. One model can
    // need both stages, when its actuators differ in actearly.
    const bool early = with_dynamics(true);
    const bool late = with_dynamics(false);

    // Reads the apparent actuators, so it has to run before they are moved away.
    body_map::Body2Actuators bodies = map_bodies(model, apparent.actuators);
    insert_module(model, std::move(low));
    insert_module(model, std::move(params));
    insert_module(model, std::move(apparent));
    insert_module(model, std::move(bodies));

    auto& components = model.components_mut();
    components.get_mut<core_pipeline::explicit_force::ExplicitForcePluginSet>().add(
        low::pipeline::BuildExplicitActuatorForces{});
    components.get_mut<core_pipeline::plugin_set::GenericPluginSet<core_pipeline::implicit_damping_force::ImplicitDampingForcePlugin>>()
        .add(low::pipeline::BuildImplicitActuatorDamping{});
    auto& constraints =
        components.get_mut<core_pipeline::plugin_set::GenericPluginSet<core_pipeline::constraints::plugin::ConstraintPlugin>>();
    for (auto& spec : specs_) {
        // A spec may return no plug-in, in which case nothing is added for its kind.
        if (auto plugin = spec->constraint_builder()) constraints.add_boxed(std::move(plugin));
    }
    // The specs are used up by one build; a further call would match nothing and ignore each
    // actuator with a warning.
    specs_.clear();

    auto& step = context.pipelines.step;
    // The first stage named waits for the second, so the damping forces are built after the
    // inertia matrix and bias force.
    step.add_dep<core_pipeline::implicit_damping_force::BuildImplicitDampingForce,
                 core_pipeline::inertia_force::ComputeInertiaMatrixBiasForce>();
    if (early) {
        step.add<low::activation::UpdateActivationEarly>({});
        // Without this edge the explicit forces could be built from the activation of the step
        // before.
        step.add_dep<core_pipeline::explicit_force::BuildExplicitForce, low::activation::UpdateActivationEarly>();
    }
    if (late) step.add<low::activation::UpdateActivation, core_pipeline::constraints::BuildConstraints>({});
}

}  // namespace rararerud_actuator::builder
