#pragma once

// The result of one planning call: status and reason, trajectory, path,
// goal configuration, diagnostics and timings, converted once from the
// planner's result and never changed.

#include "rararerud_py/planner/diagnostics.hpp"
#include "rararerud_py/planner/trajectory.hpp"

#include <motion_planner/goals/cartesian_point.hpp>
#include <motion_planner/goals/joint.hpp>

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

namespace rararerud_py::planner {

struct PyMotionPlanResult {
    std::optional<PyMotionPlanDiagnostics> diagnostics;
    std::string status;
    std::optional<std::string> failure_reason;
    std::optional<PyJointTrajectory> trajectory;
    std::optional<std::vector<float>> end_effector_waypoints;
    std::optional<std::vector<float>> trajectory_end_effector_waypoints;
    std::optional<std::vector<float>> goal_config;
    std::optional<PyCollisionFailure> collision_failure;
    /// A float32 array (waypoints, dof) or None, made once.
    pybind11::object waypoints;
    PyMotionPlanTimings timings;
    bool success = false;
};

/// A joint goal's result; `goal` is the requested configuration.
PyMotionPlanResult result_of(const motion_planner::JointPlanResult& result, const std::vector<float>& goal,
                             const ApparentModel& apparent);
/// A Cartesian goal's result, its diagnostics completed with the planner's
/// attempt limit and the goal's orientation mode.
PyMotionPlanResult result_of(const motion_planner::CartesianPlanResult& result,
                             std::optional<std::uint64_t> max_goal_attempts, bool position_only,
                             const ApparentModel& apparent);

/// `MotionPlanResult`.
void register_result(pybind11::module_& planner);

}  // namespace rararerud_py::planner
