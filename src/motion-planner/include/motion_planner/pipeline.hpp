#pragma once

// The planner façade for one chain of one model: prechecks of start and goal,
// RRT-Connect search, shortcutting and time parameterisation, each timed.

#include "motion_planner/collision_checker.hpp"
#include "motion_planner/error.hpp"
#include "motion_planner/context.hpp"
#include "motion_planner/planner.hpp"
#include "motion_planner/results.hpp"
#include "motion_planner/simplifier.hpp"
#include "motion_planner/state_space.hpp"
#include "motion_planner/time_param.hpp"

#include <optional>
#include <span>

namespace motion_planner {

/// Working memory of one request: its collision state and search state.
struct PlanState {
    std::uint64_t model_id = 0;
    CollisionState collision;
    SearchState search;

    explicit PlanState(const PlanContext& ctx)
        : model_id(ctx.chain().model_id), collision(ctx), search(ctx.chain().dof_pos_indices.size()) {}
};

/// Ask for end-effector waypoints resampled along successful paths.
struct EndEffectorWaypointOptions {
    std::uint64_t max_points = 512;
    float resolution = 0.05f;
};

class Planner {
public:
    /// Refuses chain joints whose limits are reversed or not finite
    /// (`JointSpaceError` naming the joint).
    Planner(const rararerud_core::model::Model& model, const rararerud_hl::model::chain::LinkChain& chain);

    Planner with_time_param(TimeParameterizer time_param) && {
        time_param_ = std::move(time_param);
        return std::move(*this);
    }

    std::optional<std::uint64_t> max_goal_attempts;
    std::optional<EndEffectorWaypointOptions> end_effector_waypoints;
    bool return_trajectory_end_effector_waypoints = false;
    RrtConnectPlanner search;
    PathSimplifier simplifier;

    const JointSpace& joint_space() const { return joint_space_; }

    void attach_body(const rararerud_core::model::Model& model, const std::string& body, const std::string& mount,
                     const std::vector<std::string>& gripper_links, const GraspPose& grasp) {
        collision_plan_.attach_body(model, body, mount, gripper_links, grasp);
    }
    void detach_body(const rararerud_core::model::Model& model) { collision_plan_.detach_body(model); }
    void set_excluded_bodies(const rararerud_core::model::Model& model, const std::vector<std::string>& names) {
        collision_plan_.set_excluded_bodies(model, names);
    }
    void clear_excluded_bodies(const rararerud_core::model::Model& model) {
        collision_plan_.clear_excluded_bodies(model);
    }
    const TimeParameterizer& time_param() const { return time_param_; }
    CollisionQueryPlan& collision_plan() { return collision_plan_; }
    std::size_t dim() const { return dim_; }

    JointPositionsPlanResult plan_between_joint_positions(const PlanContext& ctx, PlanState& state,
                                                          std::span<const float> start,
                                                          std::span<const float> goal) const;
    JointPositionsPlanResult plan_between_prechecked_joint_positions(const PlanContext& ctx, PlanState& state,
                                                                     std::span<const float> start,
                                                                     std::span<const float> goal) const;
    CollisionCheck check_collision(const PlanContext& ctx, PlanState& state, std::span<const float> q) const;
    bool is_collision_free(const PlanContext& ctx, PlanState& state, std::span<const float> q) const {
        return check_collision(ctx, state, q).collision_free;
    }
    rararerud_hl::model::link::Pose end_effector_pose(const PlanContext& ctx, PlanState& state,
                                                      std::span<const float> q) const;
    PluckerTransform chain_base_transform(const PlanContext& ctx, const PlanState& state) const {
        check_identity(ctx, state);
        return collision_plan_.chain_base_transform(ctx, state.collision);
    }

    /// Runs `goal.plan_with` after checking that the chain is of this
    /// planner's model.
    template <class Goal>
    auto plan(const Goal& goal, const PlanContext& ctx, PlanState& state) const {
        if (model_id_ != ctx.chain().model_id) throw CollisionCheckerError::state_mismatch();
        return goal.plan_with(*this, ctx, state);
    }

    /// End-effector positions (flat x, y, z) at equal joint-space arc length
    /// along `path`: ⌈L / resolution⌉ + 1 points, clamped to [2, max(max_points, 2)].
    std::vector<float> sample_end_effector_path(const PlanContext& ctx, PlanState& state, const JointPath& path,
                                                std::uint64_t max_points, float resolution) const;
    /// One end-effector position per trajectory point.
    std::vector<float> sample_end_effector_trajectory_points(const PlanContext& ctx, PlanState& state,
                                                             const JointTrajectory& trajectory) const;

private:
    /// "collision state belongs to a different model shape" unless planner,
    /// chain, state and snapshot belong together.
    void check_identity(const PlanContext& ctx, const PlanState& state) const;
    JointPositionsPlanResult plan_core(const PlanContext& ctx, PlanState& state, std::span<const float> start,
                                       std::span<const float> goal, std::chrono::steady_clock::time_point begin,
                                       PlanningTimings timings) const;

    TimeParameterizer time_param_;
    std::uint64_t model_id_;
    CollisionQueryPlan collision_plan_;
    JointSpace joint_space_;
    std::size_t dim_;
};

}  // namespace motion_planner
