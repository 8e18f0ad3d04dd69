#pragma once

// The "equality" constraint plug-in: rows of every active connect, weld and
// joint coupling, built sparse over the DOFs they touch and warm-started
// from the last step's impulses.

#include "rararerud_equality/low/model.hpp"

#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/constraints/plugin.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

#include <string_view>
#include <vector>

namespace rararerud_equality::low::constraint {

struct EqualityRowState {
    float impulse = 0.0f;
    /// Whether the row was pushed in this step.
    bool active = false;
};

/// Per world.
struct EqualityConstraintData {
    std::vector<bool> connect_active;
    std::vector<bool> weld_active;
    /// Three per connect (x, y, z).
    std::vector<EqualityRowState> connect_rows;
    /// Six per weld (translation x, y, z, rotation x, y, z).
    std::vector<EqualityRowState> weld_rows;
    std::vector<EqualityRowState> joint_rows;

    static EqualityConstraintData make(const model::EqualityModel& model);
};

class BuildEqualityConstraints final
    : public rararerud_core::pipeline::plugin_set::Plugin<BuildEqualityConstraints,
                                                          rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    std::string_view name() const override { return "equality"; }
    bool is_active(const rararerud_core::model::Model& model) const override;
    void build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const override;
    void build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const override;
    void post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const override;
};

}  // namespace rararerud_equality::low::constraint
