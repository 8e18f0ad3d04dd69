#pragma once

// `FloatingBase`: one floating base of a model, its pose and velocities per
// world in the frame each operation names.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `FloatingBase` and makes one per floating base of every model wrapped afterwards.
void register_floating_base(pybind11::module_& module);

}  // namespace rararerud_py::model
