/*
 * Registers the built-in joint plugins with a model, grouped by the stage that uses them:
 * constraints, explicit forces and implicit damping. The sets are filled locally and moved into
 * the model at the end, together with the constraint report module.
 */
#include "rararerud_core/model/builtin_plugins.hpp"

#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/joint/damping.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"
#include "rararerud_core/pipeline/constraints/joint/spring.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/type_key.hpp"

namespace rararerud_core::model {

namespace {

using pipeline::plugin_set::GenericPluginSet;
using ConstraintPluginSet = GenericPluginSet<pipeline::constraints::plugin::ConstraintPlugin>;
using DampingPluginSet = GenericPluginSet<pipeline::implicit_damping_force::ImplicitDampingForcePlugin>;

// Panics instead of returning a status, so the caller needs no handling; the message names the
// type that was found.
template <class T>
void require_absent(const Model& model) {
    if (model.components().contains<T>()) vorrik_utils::panic("data already exists {}", vorrik_utils::type_name<T>());
}

}  // namespace

void install_builtin_plugins(Model& model) {
    using namespace pipeline::constraints::joint;
    // Checked first so that a refused call leaves the model as it was.
    require_absent<ConstraintPluginSet>(model);
    require_absent<pipeline::explicit_force::ExplicitForcePluginSet>(model);
    require_absent<DampingPluginSet>(model);
    // Every module added at the end has its check in this block. A new one needs its own here, or
    // a refusal could come after others were already added.
    require_absent<pipeline::constraints::ConstraintsReportModel>(model);

    ConstraintPluginSet constraints;
    constraints.add(frictionloss::BuildJointFriction{});
    // Joint position limits are registered twice in different roles, here as constraints and below
    // as explicit forces.
    constraints.add(limit::BuildJointPosLimitConstraints{});

    pipeline::explicit_force::ExplicitForcePluginSet explicit_forces;
    explicit_forces.add(spring::BuildJointSpringForces{});
    explicit_forces.add(limit::BuildJointPosLimitForces{});

    DampingPluginSet dampings;
    dampings.add(damping::BuildJointDamping{});

    // The local sets are moved from here on, so plugins have to be added to them before this
    // point.
    model.add_module(std::move(constraints));
    model.add_module(std::move(explicit_forces));
    model.add_module(std::move(dampings));
    model.add_module(pipeline::constraints::ConstraintsReportModel{});
}

}  // namespace rararerud_core::model
