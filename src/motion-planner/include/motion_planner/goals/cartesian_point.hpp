#pragma once

// A target pose of the end effector: IK from the start and from seeded random
// configurations gives goal candidates; the collision-free ones are planned
// to, nearest first, until one succeeds or the attempt budget is spent.

#include "motion_planner/goals/joint.hpp"

#include <rararerud_ik/damped_least_squares.hpp>

#include <Eigen/Geometry>

#include <optional>
#include <vector>

namespace motion_planner {

/// Mixed into a planner seed to seed the IK seeds, so that they differ from
/// the search's own draws.
inline constexpr std::uint64_t kIkSeedSalt = 0x8f5f4c6d2b7a1931ULL;

struct IkCandidate {
    std::vector<float> positions;
    std::optional<float> position_error;
    std::optional<float> orientation_error;
    std::size_t seed_index = 0;
    float residual = 0.0f;
    float distance_to_start = 0.0f;

    bool is_finite() const;
};

struct RejectedCollisionCandidate {
    CollisionCheck check;
    std::size_t seed_index = 0;
    float residual = 0.0f;
    float distance_to_start = 0.0f;
    bool repaired = false;
};

struct PosePlanningDiagnostics {
    std::size_t num_ik_candidates = 0;
    std::size_t num_converged_candidates = 0;
    std::size_t num_collision_free_candidates = 0;
    std::size_t num_planning_attempts = 0;
    std::optional<float> best_ik_residual;
    std::optional<float> best_position_error;
    std::optional<float> best_orientation_error;
    /// At most eight, in seed order.
    std::vector<RejectedCollisionCandidate> rejected_collision_candidates;
};

struct CartesianPlanResult {
    std::optional<CollisionFailure> collision_failure;
    std::optional<JointTrajectory> trajectory;
    std::optional<JointPath> path;
    std::optional<std::vector<float>> end_effector_waypoints;
    std::optional<std::vector<float>> trajectory_end_effector_waypoints;
    std::optional<std::vector<float>> goal_configuration;
    /// Absent when the start was in collision.
    std::optional<PosePlanningDiagnostics> diagnostics;
    PlanningTimings timings;
    PlanningStatus status = PlanningStatus::Success;
};

struct CartesianPointPlanGoal {
    bool free_orientation = true;
    float orientation_tolerance = 0.0f;
    Eigen::Quaternionf target_orientation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f target_position = Eigen::Vector3f::Zero();
    float position_tolerance = 0.0f;
    rararerud_ik::damped_least_squares::DlsIkSolver ik;
    /// 0 counts as 1: the start configuration alone.
    std::size_t num_ik_seeds = 64;
    std::uint64_t ik_seed_state = 0;

    CartesianPlanResult plan_with(const Planner& planner, const PlanContext& ctx, PlanState& state) const;
};

/// (position error, orientation error) of `pose` against the target.
std::pair<float, float> pose_error_components(const rararerud_hl::model::link::Pose& target,
                                              const rararerud_hl::model::link::Pose& pose);

}  // namespace motion_planner
