#pragma once

// `SceneModel` methods that read or write whole arrays: link records of many
// links, sensors, camera poses, gravity, and the joint and actuator tables.

#include "rararerud_py/model/scene_model.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

void add_array_queries(pybind11::class_<SceneModel>& scene_model);

}  // namespace rararerud_py::model
