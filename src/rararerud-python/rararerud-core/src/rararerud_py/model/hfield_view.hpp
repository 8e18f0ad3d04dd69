#pragma once

// `HField`: a read-only view of one height-field asset of a model, and the
// model's `get_hfield` lookup that makes one.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `HField` to the module and `get_hfield` to `SceneModel`.
void register_hfield(pybind11::module_& module);

}  // namespace rararerud_py::model
