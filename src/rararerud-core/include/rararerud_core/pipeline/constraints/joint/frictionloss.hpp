#pragma once

// Joint friction loss as box-bounded unilateral rows: one row per velocity
// DOF of a joint with a positive loss, its impulse bounded by ±loss·dt and
// warm-started from the impulse the row had in the previous solve.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace rararerud_core::pipeline::constraints::joint::frictionloss {

/// Appends the friction-loss rows of every joint to `unilateral`, in joint
/// then DOF order, and marks the world's `FrictionLossLambdas` slots that got
/// a row active (the others inactive). Losses come from the world's
/// `JointFrictionLosses` if it holds one, else from the model's.
void build_friction_rows(const model::Model& model, data::InstanceState& data,
                         buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>& unilateral, float dt);

/// Stores the solved impulses of the plug-in's rows [row_start, row_end)
/// (build order; `global_to_local` gives each row's position in
/// `unilateral_lambda`) into the active slots, in slot order.
void store_friction_impulses(data::InstanceState& data, std::span<const float> unilateral_lambda,
                             const algorithm::impulse_method::RowOrder& global_to_local, std::uint64_t row_start,
                             std::uint64_t row_end);

class BuildJointFriction final : public plugin_set::Plugin<BuildJointFriction, plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "joint_friction"; }
    /// Off with `disable_frictionloss`.
    bool is_active(const model::Model& model) const override;
    /// A DOF row couples no articulations.
    void build_constraint_island(island::UnionContext&) const override {}
    void build_constraints(ConstraintBuildContext& ctx) const override;
    void post_constraint_solved(ConstraintSolvedContext& ctx) const override;
};

}  // namespace rararerud_core::pipeline::constraints::joint::frictionloss
