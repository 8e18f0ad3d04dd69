#pragma once

// What to plan for: goal objects checked once when made and never changed,
// and the request that carries one goal with its IK settings.

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <vector>

namespace rararerud_py::planner {

/// Markers without values: only their subclasses are made.
struct PyPlanGoal {};
struct PyPositionGoal {};
struct PyOrientationGoal {};

struct PyJointGoal : PyPlanGoal {
    std::vector<float> dof_pos;
};

struct PyPointPositionGoal : PyPositionGoal {
    std::array<float, 3> target{};
    float tolerance = 0.0f;
};

struct PyFreeOrientationGoal : PyOrientationGoal {};

struct PyQuaternionOrientationGoal : PyOrientationGoal {
    /// i, j, k, w as given, not normalised.
    std::array<float, 4> target{};
    float tolerance = 0.0f;
};

struct PyCartesianGoal : PyPlanGoal {
    pybind11::object position;
    pybind11::object orientation;
    float position_weight = 1.0f;
    float orientation_weight = 0.0f;
};

struct PyMotionPlanRequest {
    pybind11::object goal;
    std::size_t num_ik_seeds = 64;
    std::size_t ik_max_iter = 100;
    float ik_damping = 1e-3f;
};

/// `ValueError` "quaternion components must be finite" or "quaternion must
/// be non-zero" (squared norm below 1e-12).
void check_quaternion(const std::array<float, 4>& q);

/// `ValueError` "ik_damping must be finite and non-negative".
void check_ik_damping(float damping);

/// The goal classes and `MotionPlanRequest`, in the submodule's order.
void register_goals(pybind11::module_& planner);

}  // namespace rararerud_py::planner
