#pragma once

// The timed joint trajectory of a successful plan, its queries and samples.

#include <motion_planner/trajectory.hpp>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <span>

namespace rararerud_py::planner {

struct PyJointTrajectory {
    /// At least two points: the planner never makes fewer, so every query
    /// has a segment to read.
    motion_planner::JointTrajectory trajectory;
};

struct PyJointTrajectorySamples {
    pybind11::array_t<float> positions;
    pybind11::array_t<float> velocities;
    std::size_t len = 0;
    std::size_t dim = 0;
};

/// A new C-ordered float32 array (rows, dim) of the row-major `flat`; 0
/// rows when `dim` is 0.
pybind11::array_t<float> joint_path_array(std::span<const float> flat, std::size_t dim);

/// `JointTrajectory` and `JointTrajectorySamples`, in the submodule's order.
void register_trajectory(pybind11::module_& planner);

}  // namespace rararerud_py::planner
