#pragma once

// The state members of `SceneData`: DOF positions, velocities and controls
// as float32 arrays, their setters, and the resets.

#include "data/scene_data.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace rararerud_py::data {

void add_state_access(pybind11::class_<SceneData>& scene_data);

/// What the `actuator_ctrls` property returns.
pybind11::array_t<float> actuator_ctrls(SceneData& data);

}  // namespace rararerud_py::data
