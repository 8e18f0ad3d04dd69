#pragma once

// `Body`: one body of a model (base link, its link tree, joints and floating
// base), its structure and its per-world state.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `Body` and makes one per body of every model wrapped afterwards.
void register_body(pybind11::module_& module);

}  // namespace rararerud_py::model
