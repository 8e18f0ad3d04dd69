#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py::coacd {

/// Fills `coacd` with `decompose` and its report classes.
void register_coacd(pybind11::module_& coacd);

}  // namespace rararerud_py::coacd
