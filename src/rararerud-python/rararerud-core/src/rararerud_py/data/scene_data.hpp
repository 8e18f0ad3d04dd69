#pragma once

// The Python class `SceneData` (the object itself is in binding/).

#include "rararerud_py/binding/scene_data.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::data {

/// Adds `SceneData` to the module.
void register_scene_data(pybind11::module_& module);

}  // namespace rararerud_py::data
