#pragma once

// What a planning request returns: its status, the failing configuration's
// check, the path and trajectory, and the time spent in every stage.

#include "motion_planner/motion_check.hpp"
#include "motion_planner/path.hpp"
#include "motion_planner/trajectory.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace motion_planner {

struct PlanDuration {
    std::uint64_t sec = 0;
    /// Below 10^9.
    std::uint32_t nanos = 0;

    static PlanDuration from(std::chrono::steady_clock::duration d);
    double seconds() const { return static_cast<double>(sec) + static_cast<double>(nanos) / 1e9; }
    /// `Panic` "overflow when adding durations" when the seconds overflow.
    PlanDuration& operator+=(const PlanDuration& other);

    friend bool operator==(const PlanDuration&, const PlanDuration&) = default;
};

struct PlanningTimings {
    enum Entry : std::size_t {
        Total,
        StartCollisionCheck,
        Ik,
        GoalCollisionFilter,
        GoalCollisionCheck,
        PathPlanning,
        Simplification,
        TimeParameterization,
        EndEffectorPathSampling,
    };
    static constexpr std::array<std::string_view, 9> kNames{
        "total_sec",          "start_collision_check_sec", "ik_sec",
        "goal_collision_filter_sec", "goal_collision_check_sec", "path_planning_sec",
        "simplification_sec", "time_parameterization_sec", "end_effector_path_sampling_sec"};

    std::array<PlanDuration, 9> entries{};

    /// Sets `entry` to the time elapsed since `since`.
    void record(Entry entry, std::chrono::steady_clock::time_point since) {
        entries[entry] = PlanDuration::from(std::chrono::steady_clock::now() - since);
    }
    /// Adds the time elapsed since `since` to `entry` and to the total.
    void add_with_total(Entry entry, std::chrono::steady_clock::time_point since) {
        const PlanDuration d = PlanDuration::from(std::chrono::steady_clock::now() - since);
        entries[entry] += d;
        entries[Total] += d;
    }

    /// Adds the other record's stage durations; the total is left alone.
    void add_stage_durations_from(const PlanningTimings& other);
};

enum class PlanningStatus : std::uint8_t {
    Success = 0,
    IkFailed = 1,
    StartInCollision = 2,
    GoalInCollision = 3,
    AllGoalsInCollision = 4,
    GoalAttemptBudgetExceeded = 5,
    PlanFailed = 6,
};

/// "success", "ik_failed", "start_in_collision", ...
std::string_view status_code(PlanningStatus status);

struct CollisionFailure {
    CollisionCheck check;
    /// False for the start configuration, true for the goal.
    bool is_goal = false;
};

struct JointPositionsPlanResult {
    std::optional<CollisionFailure> collision_failure;
    std::optional<JointTrajectory> trajectory;
    std::optional<JointPath> path;
    PlanningTimings timings;
    PlanningStatus status = PlanningStatus::Success;
};

}  // namespace motion_planner
