#pragma once

// The state members of `SceneData`: DOF positions, velocities and controls
// as float32 arrays, their setters, and the resets.

#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/state_rows.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::data {

void add_state_access(pybind11::class_<SceneData>& scene_data);

}  // namespace rararerud_py::data
