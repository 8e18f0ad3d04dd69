#pragma once

// The "equality" constraint plug-in: rows of every active connect, weld and
// joint coupling, built sparse over the DOFs they touch and warm-started
// from the last step's impulses.

#include "rararerud_equality/low/model.hpp"

#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/constraints/plugin.hpp>
#include <rararerud_core/pipeline/plugin_set.hpp>

#include <Eigen/Core>

#include <string_view>
#include <vector>

namespace rararerud_equality::low::constraint {

struct EqualityRowState {
    float impulse = 0.0f;
    /// Whether the row was pushed in this step.
    bool active = false;
};

/// A mocap body at an end of a connect or weld: its pose in the last step
/// and the velocity its pose change since then gives (world axes, world
/// origin as reference point).
struct MocapMotion {
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    Eigen::Vector3f angular = Eigen::Vector3f::Zero();
    Eigen::Vector3f linear = Eigen::Vector3f::Zero();
    /// Whether `rotation` and `translation` hold a pose yet.
    bool seen = false;
};

/// Per world.
struct EqualityConstraintData {
    std::vector<bool> connect_active;
    std::vector<bool> weld_active;
    /// Three per connect, along the columns of its `connect_axes`.
    std::vector<EqualityRowState> connect_rows;
    /// Per connect, the world directions of its rows in the last step.
    std::vector<Eigen::Matrix3f> connect_axes;
    /// Six per weld (translation x, y, z, rotation x, y, z).
    std::vector<EqualityRowState> weld_rows;
    std::vector<EqualityRowState> joint_rows;
    /// One per mocap body up to the highest one a connect or weld ends at.
    std::vector<MocapMotion> mocaps;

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
