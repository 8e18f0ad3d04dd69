#pragma once

// Read-only records describing one planning call: the time of every stage,
// the collider pair a check reported (with its link and geom names), a
// failed precheck, and the IK search of a Cartesian goal.

#include <motion_planner/goals/cartesian_point.hpp>
#include <rararerud_hl/model/apparent.hpp>

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rararerud_py::planner {

struct PyMotionPlanTimings {
    /// In `motion_planner::PlanningTimings` order.
    std::array<double, 9> seconds{};
};

struct PyMotionPlanCollisionPair {
    std::uint64_t collider_a = 0;
    std::uint64_t collider_b = 0;
    std::optional<std::string> body_a;
    std::optional<std::string> body_b;
    std::optional<std::string> geom_a;
    std::optional<std::string> geom_b;
};

struct PyCollisionFailure {
    std::string stage;
    std::optional<PyMotionPlanCollisionPair> first_collision;
    std::uint64_t num_contacts = 0;
    std::uint64_t num_pairs_tested = 0;
};

struct PyRejectedIkCandidateDiagnostics {
    std::uint64_t seed_index = 0;
    float residual = 0.0f;
    float distance_from_start = 0.0f;
    std::optional<PyMotionPlanCollisionPair> first_collision;
    std::uint64_t num_contacts = 0;
    std::uint64_t num_pairs_tested = 0;
    bool repaired = false;
};

struct PyMotionPlanDiagnostics {
    std::uint64_t num_ik_candidates = 0;
    std::uint64_t num_converged_candidates = 0;
    std::uint64_t num_collision_free_candidates = 0;
    std::uint64_t num_planning_attempts = 0;
    std::optional<std::uint64_t> max_goal_attempts;
    std::optional<float> best_ik_residual;
    std::optional<float> best_position_error;
    std::optional<float> best_orientation_error;
    bool position_only = false;
    std::vector<PyRejectedIkCandidateDiagnostics> rejected_collision_candidates;
};

using rararerud_hl::model::apparent::ApparentModel;

PyMotionPlanTimings timings_of(const motion_planner::PlanningTimings& timings);
PyCollisionFailure collision_failure_of(const motion_planner::CollisionFailure& failure, const ApparentModel& apparent);
PyMotionPlanDiagnostics diagnostics_of(const motion_planner::PosePlanningDiagnostics& diagnostics,
                                       std::optional<std::uint64_t> max_goal_attempts, bool position_only,
                                       const ApparentModel& apparent);

/// The five record classes, in the submodule's order.
void register_diagnostics(pybind11::module_& planner);

}  // namespace rararerud_py::planner
