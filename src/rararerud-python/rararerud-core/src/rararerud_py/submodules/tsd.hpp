#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py::tsd {

/// The four scene functions of `rararerud.tsd`, then its draft classes.
void fill(pybind11::module_& tsd);

}  // namespace rararerud_py::tsd
