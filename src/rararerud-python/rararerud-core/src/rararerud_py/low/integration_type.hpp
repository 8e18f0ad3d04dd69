#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `IntegrationType` to the `low` submodule.
void register_integration_type(pybind11::module_& low);

}  // namespace rararerud_py::model
