#pragma once

// The `low` submodule filled in its fixed order.

#include <pybind11/pybind11.h>

namespace rararerud_py::low {

/// Fills `low` with its classes, the ray casts among them; adds
/// `SceneModel.low` to the parent module's model class.
void register_low(pybind11::module_& parent, pybind11::module_& low);

}  // namespace rararerud_py::low
