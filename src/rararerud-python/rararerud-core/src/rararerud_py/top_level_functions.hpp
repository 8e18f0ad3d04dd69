#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py {

/// Adds the module's top-level functions.
void add_top_level_functions(pybind11::module_& module);

}  // namespace rararerud_py
