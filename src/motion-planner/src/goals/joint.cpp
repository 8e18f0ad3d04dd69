/*
 * Plans from the snapshot's joint positions to a fixed joint target, then adds end effector
 * samples of the path and the trajectory when the planner's options ask for them.
 */
#include "motion_planner/goals/joint.hpp"

#include <chrono>

namespace motion_planner {

using Clock = std::chrono::steady_clock;

JointPlanResult JointGoal::plan_with(const Planner& planner, const PlanContext& ctx, PlanState& state) const {
    const std::vector<float> start = ctx.start_dof_pos();
    auto r = planner.plan_between_joint_positions(ctx, state, start, target);
    JointPlanResult out{std::move(r.collision_failure), std::move(r.trajectory), std::move(r.path), std::nullopt,
                        std::nullopt, r.timings, r.status};
    // A failed plan keeps its status, timings and any collision failure but gets no samples.
    if (out.status != PlanningStatus::Success) return out;
    if (planner.end_effector_waypoints && out.path) {
        const auto since = Clock::now();
        out.end_effector_waypoints = planner.sample_end_effector_path(
            ctx, state, *out.path, planner.end_effector_waypoints->max_points, planner.end_effector_waypoints->resolution);
        // The planner closed its total before this sampling began, so the time is added through
        // add_with_total.
        out.timings.add_with_total(PlanningTimings::EndEffectorPathSampling, since);
    }
    if (planner.return_trajectory_end_effector_waypoints && out.trajectory) {
        const auto since = Clock::now();
        out.trajectory_end_effector_waypoints = planner.sample_end_effector_trajectory_points(ctx, state, *out.trajectory);
        out.timings.add_with_total(PlanningTimings::EndEffectorPathSampling, since);
    }
    return out;
}

}  // namespace motion_planner
