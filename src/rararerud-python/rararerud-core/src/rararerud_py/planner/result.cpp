/*
 * Turns the planner's joint and Cartesian results into the one record that Python reads. Each
 * `result_of` overload settles its diagnostics first, hands them to `common` for the fields both
 * goal kinds share, and then sets the goal configuration by its own rule. `common` derives the
 * failure text from the status and those diagnostics. The registered class has read-only
 * properties alone, so a record must be complete when `result_of` returns.
 */
#include "rararerud_py/planner/result.hpp"

#include "rararerud_py/binding/element_view.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::planner {

using model::record_class;

namespace {

using motion_planner::PlanningStatus;

// Success, or a value outside the listed cases, leaves the switch and gives an empty string;
// `common` calls this only for a plan that did not succeed. `d` may be empty, so each branch that
// quotes a figure has a fallback for it.
std::string failure_reason(PlanningStatus status, const std::optional<PyMotionPlanDiagnostics>& d) {
    switch (status) {
        case PlanningStatus::Success:
            break;
        case PlanningStatus::IkFailed:
            // Two things can be missing, the diagnostics and the residual inside them. In either
            // case the message is given without a figure.
            if (d && d->best_ik_residual) {
                return "IK failed to find a converged goal candidate; best residual was " +
                       vorrik_utils::format::display_f32(*d->best_ik_residual);
            }
            return "IK failed to find a converged goal candidate";
        case PlanningStatus::StartInCollision:
            return "start configuration is in collision";
        case PlanningStatus::GoalInCollision:
            return "goal configuration is in collision";
        case PlanningStatus::AllGoalsInCollision:
            return "IK converged, but all converged goal candidates are in collision";
        case PlanningStatus::GoalAttemptBudgetExceeded: {
            // The attempt count stands in for the limit when none was set: 8 attempts under a
            // limit of 8 read "(8/8)", and 5 attempts without a limit read "(5/5)". Without
            // diagnostics all three figures are 0.
            const std::uint64_t attempts = d ? d->num_planning_attempts : 0;
            return fmt::format("RRT-Connect did not find a path within the goal attempt budget ({}/{}); {} "
                               "collision-free goal candidate(s) were available",
                               attempts, d ? d->max_goal_attempts.value_or(attempts) : 0,
                               d ? d->num_collision_free_candidates : 0);
        }
        case PlanningStatus::PlanFailed:
            return fmt::format("RRT-Connect failed to find a path after {} collision-free goal attempt(s)",
                               d ? d->num_planning_attempts : 0);
    }
    return {};
}

/// What both goal kinds' results share; `diagnostics` is set beforehand
/// because the failure reason reads it.
template <class Result>
PyMotionPlanResult common(const Result& r, std::optional<PyMotionPlanDiagnostics> diagnostics,
                          const ApparentModel& apparent) {
    PyMotionPlanResult out;
    // Must come before the failure reason, which reads `out.diagnostics`; the parameter itself is
    // moved from here and must not be read again.
    out.diagnostics = std::move(diagnostics);
    out.status = std::string(motion_planner::status_code(r.status));
    out.success = r.status == PlanningStatus::Success;
    // On success the optional stays empty, which Python sees as None rather than as an empty
    // string.
    if (!out.success) out.failure_reason = failure_reason(r.status, out.diagnostics);
    if (r.trajectory) out.trajectory = PyJointTrajectory{*r.trajectory};
    // The path is copied into a new NumPy array, so the waypoints do not depend on `r` afterwards.
    // The cast to `py::object` gives both arms of the conditional one type. Creating the array
    // needs the GIL.
    out.waypoints = r.path ? py::object(joint_path_array(r.path->data(), r.path->dim())) : py::none();
    out.end_effector_waypoints = r.end_effector_waypoints;
    out.trajectory_end_effector_waypoints = r.trajectory_end_effector_waypoints;
    if (r.collision_failure) out.collision_failure = collision_failure_of(*r.collision_failure, apparent);
    out.timings = timings_of(r.timings);
    return out;
}

}  // namespace

PyMotionPlanResult result_of(const motion_planner::JointPlanResult& result, const std::vector<float>& goal,
                             const ApparentModel& apparent) {
    // A joint goal passes no diagnostics, so its failure text comes from the branches that work
    // without them.
    PyMotionPlanResult out = common(result, std::nullopt, apparent);
    // After a failed endpoint check the requested goal is not reported. Any other status,
    // including a failed search, still carries it.
    const bool precheck_failed =
        result.status == PlanningStatus::StartInCollision || result.status == PlanningStatus::GoalInCollision;
    if (!precheck_failed) out.goal_config = goal;
    return out;
}

PyMotionPlanResult result_of(const motion_planner::CartesianPlanResult& result,
                             std::optional<std::uint64_t> max_goal_attempts, bool position_only,
                             const ApparentModel& apparent) {
    std::optional<PyMotionPlanDiagnostics> diagnostics;
    // The attempt limit and the orientation mode are not read from `result`; the caller supplies
    // them so that the diagnostics can quote them.
    if (result.diagnostics) diagnostics = diagnostics_of(*result.diagnostics, max_goal_attempts, position_only, apparent);
    PyMotionPlanResult out = common(result, std::move(diagnostics), apparent);
    // Unlike a joint goal, the configuration here is the planner's own choice, so it is taken as
    // reported, whatever the status.
    out.goal_config = result.goal_configuration;
    return out;
}

void register_result(py::module_& planner) {
    auto result = record_class<PyMotionPlanResult>(planner, "MotionPlanResult",
                                                   "Structured result returned by detailed motion planning APIs.");
    using R = PyMotionPlanResult;
    // The getters return by value, and pybind11 turns an empty optional into None. A list read
    // from Python is therefore a fresh copy, and editing it leaves the record unchanged.
    // `waypoints` differs: only the reference is copied, so each read gives the same array object.
    result
        .def_property_readonly("diagnostics", [](const R& r) { return r.diagnostics; },
                               "Optional pose-planning diagnostics.")
        .def_property_readonly("status", [](const R& r) { return r.status; },
                               "Stable status code such as success, ik_failed or plan_failed.")
        .def_property_readonly("failure_reason", [](const R& r) { return r.failure_reason; },
                               "Human-readable failure reason, or None when planning succeeded.")
        .def_property_readonly("trajectory", [](const R& r) { return r.trajectory; },
                               "Time-parameterized joint trajectory when planning succeeded.")
        .def_property_readonly("end_effector_waypoints", [](const R& r) { return r.end_effector_waypoints; },
                               "End-effector waypoint list for visualization when requested.")
        .def_property_readonly("trajectory_end_effector_waypoints",
                               [](const R& r) { return r.trajectory_end_effector_waypoints; },
                               "End-effector positions matching trajectory points for debugging when requested.")
        .def_property_readonly("goal_config", [](const R& r) { return r.goal_config; },
                               "Goal joint positions selected by planning, when available.")
        .def_property_readonly("collision_failure", [](const R& r) { return r.collision_failure; },
                               "Collision diagnostic when planning failed a start/goal collision precheck.")
        .def_property_readonly("waypoints", [](const R& r) { return r.waypoints; },
                               "Joint path waypoints when planning succeeded, float32 of shape "
                               "(num_waypoints, num_dof).")
        .def_property_readonly("timings", [](const R& r) { return r.timings; }, "Timing breakdown for this planning query.")
        .def_property_readonly("success", [](const R& r) { return r.success; }, "Whether planning succeeded.");
}

}  // namespace rararerud_py::planner
