#pragma once

// The contact pipeline's step stages and its constraint plug-in.

#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "vorrik_utils/mem/object.hpp"

namespace rararerud_collision::plugin {

/// The broad phase's candidate pairs of one world through the narrow phase
/// into the world's `ContactData`, then its active contacts. With contacts
/// or constraints disabled the contacts are emptied (the impulses stay).
struct CollisionStage {
    void run_with_mems(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

/// One normal row per active contact, then its slide, spin and roll rows,
/// warm-started from the previous solve's impulses.
class BuildContactConstraints final
    : public rararerud_core::pipeline::plugin_set::Plugin<BuildContactConstraints,
                                                          rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "contact"; }
    /// False with contacts or constraints disabled.
    bool is_active(const rararerud_core::model::Model& model) const override;
    void build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const override;
    void build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const override;
    /// Gives every contact row its own impulse and keeps them by key for the next step.
    void post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const override;
};

}  // namespace rararerud_collision::plugin
