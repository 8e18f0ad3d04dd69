/*
 * Connects the actuator groups to the simulation step. Each stage finds LowActuatorModel among the
 * model's components, walks its groups through for_each_group and lets the force builder
 * registered for the group's kind do the work on the stage's context. Both stages are switched by
 * the same enabled flag.
 */
#include "rararerud_actuator/low/pipeline.hpp"

#include "rararerud_actuator/low/model.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <atomic>

namespace rararerud_actuator::low::pipeline {

namespace {

using model::LowActuatorModel;

/// Calls `work(builder, view)` for every group whose kind has a force builder;
/// `on_missing(kind)` for the others.
template <class Work, class Missing>
void for_each_group(const rararerud_core::model::Model& m, Work&& work, Missing&& on_missing) {
    const auto& low = m.components().get<LowActuatorModel>();
    for (const auto& [kind, group] : low.groups) {
        const model::BuildActuatorForce* builder = low.force_builder(kind);
        // A kind without a builder skips only its own group; the remaining groups still run.
        if (builder == nullptr) {
            on_missing(kind);
            continue;
        }
        // Only the explicit list is handed on, in the damping passes too. Actuators in a group's
        // implicit_indices are not reached from here.
        work(*builder, model::ActuatorGroupView{group.explicit_indices, low.actuators});
    }
}

void warn_missing(model::TargetKind kind) {
    // The flag is shared by all callers for the life of the process, so only the first missing
    // kind is named. The atomic exchange lets exactly one thread log it.
    static std::atomic<bool> warned{false};
    if (warned.exchange(true)) return;
    vorrik_log::warn("rararerud_actuator::low::pipeline", "No runtime handler found for actuator group {}", kind.name);
}

}  // namespace

bool BuildExplicitActuatorForces::is_active(const rararerud_core::model::Model& model) const {
    return model.components().get<LowActuatorModel>().enabled;
}

void BuildExplicitActuatorForces::build_explicit_forces(core_pipeline::explicit_force::ExplicitForceContext& ctx) const {
    // A missing builder is passed over silently here; the damping stage is the one that warns.
    for_each_group(
        ctx.model, [&](const model::BuildActuatorForce& b, const model::ActuatorGroupView& v) { b.build_explicit_forces(v, ctx); },
        [](model::TargetKind) {});
}

bool BuildImplicitActuatorDamping::is_active(const rararerud_core::model::Model& model) const {
    return model.components().get<LowActuatorModel>().enabled;
}

void BuildImplicitActuatorDamping::build_implicit_damping_forces(
    core_pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const {
    for_each_group(
        ctx.model,
        [&](const model::BuildActuatorForce& b, const model::ActuatorGroupView& v) { b.build_implicit_damping_forces(v, ctx); },
        warn_missing);
}

void BuildImplicitActuatorDamping::build_effective_mass_group(core_pipeline::constraints::island::UnionContext& ctx) const {
    for_each_group(
        ctx.model,
        [&](const model::BuildActuatorForce& b, const model::ActuatorGroupView& v) { b.build_effective_mass_group(v, ctx); },
        warn_missing);
}

}  // namespace rararerud_actuator::low::pipeline
