#pragma once

// Forces known before the constraint solve (springs, soft limits, actuators,
// user-applied forces), collected once per step as per-DOF generalized
// forces and per-DOF generalized accelerations.

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace rararerud_core::pipeline::explicit_force {

/// The step's explicit forces (a step-scratch entry).
struct ExplicitForceData {
    /// Per velocity DOF: generalized forces, acting through the mass matrix.
    std::vector<float> forces;
    /// Per velocity DOF: generalized accelerations, independent of mass.
    std::vector<float> accelerations;
};

/// What an explicit-force plug-in receives. `ExplicitForceData` is held
/// apart from `pipeline` while plug-ins run; they write through the views.
struct ExplicitForceContext {
    const model::Model& model;
    vorrik_utils::mem::ObjectPools& mems;
    data::InstanceState& data;
    rararerud_core::data::PipelineData& pipeline;
    std::span<float> forces;
    std::span<float> accelerations;
};

/// A source of explicit forces. Plug-ins keep no mutable state: the model
/// holding them is shared by every thread stepping its worlds.
class ExplicitForcePlugin : public anyset::AsAny {
public:
    virtual std::unique_ptr<ExplicitForcePlugin> clone_box() const = 0;
    virtual std::string_view name() const = 0;
    /// Asked every step, so a plug-in can switch itself off through the options.
    virtual bool is_active(const model::Model& model) const = 0;
    /// Adds the plug-in's contributions into the context's views.
    virtual void build_explicit_forces(ExplicitForceContext& ctx) const = 0;
};

/// The model's explicit-force plug-ins (a model component).
struct ExplicitForcePluginSet : plugin_set::GenericPluginSet<ExplicitForcePlugin> {};

/// Sizes and zeroes `ExplicitForceData`, runs the active plug-ins (none when
/// constraints are disabled) and adds the world's applied DOF forces and
/// accelerations. Reads model `ExplicitForcePluginSet`, world `DynamicsData`;
/// writes scratch `ExplicitForceData` (docs/step.md).
struct BuildExplicitForce {
    void run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

}  // namespace rararerud_core::pipeline::explicit_force
