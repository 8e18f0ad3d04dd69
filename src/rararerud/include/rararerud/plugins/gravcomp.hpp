#pragma once

// Gravity compensation: a link's factor c cancels c times its weight with a
// force at its centre of mass, added each step before the dynamics.

#include <rararerud_core/graph/step_context.hpp>
#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

namespace rararerud::plugins::gravcomp {

/// Reads `ApparentModel`, `ApparentLinkInertias`, `Options`, world
/// `GravityOverride` and `GlobalTransforms`; writes world `DynamicsData`
/// (docs/step.md).
struct ComputeGravityCompensation {
    void run(rararerud_core::graph::StepContext ctx) const;
};

class GravityCompensationPlugin final : public rararerud_hl::tsd2model::Plugin<GravityCompensationPlugin> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kGravityCompensationPlugin;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    /// Adds the stage only when some link has a positive factor.
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud::plugins::gravcomp
