#pragma once

// `GeomHField.sample_height`: world-space terrain heights under XY points,
// for every selected world.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `sample_height` to the module's `GeomHField`.
void add_sample_height(pybind11::module_& module);

}  // namespace rararerud_py::model
