#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py::osc {

/// Fills `osc` with `OscSolver`.
void register_osc(pybind11::module_& osc);

}  // namespace rararerud_py::osc
