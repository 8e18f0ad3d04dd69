#pragma once

// A target configuration of the chain.

#include "motion_planner/pipeline.hpp"

#include <optional>
#include <vector>

namespace motion_planner {

struct JointPlanResult {
    std::optional<CollisionFailure> collision_failure;
    std::optional<JointTrajectory> trajectory;
    std::optional<JointPath> path;
    /// Flat x, y, z triples.
    std::optional<std::vector<float>> end_effector_waypoints;
    /// One x, y, z triple per trajectory point.
    std::optional<std::vector<float>> trajectory_end_effector_waypoints;
    PlanningTimings timings;
    PlanningStatus status = PlanningStatus::Success;
};

struct JointGoal {
    std::vector<float> target;

    /// From the snapshot's chain positions to `target`; successful plans
    /// carry the end-effector waypoints the planner asks for.
    JointPlanResult plan_with(const Planner& planner, const PlanContext& ctx, PlanState& state) const;
};

}  // namespace motion_planner
