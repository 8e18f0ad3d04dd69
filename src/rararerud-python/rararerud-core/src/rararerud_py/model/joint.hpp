#pragma once

// `Joint`: one joint of a model, its DOF coordinates per world and its
// per-world armature and friction-loss overrides.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `Joint` and makes one per joint of every model wrapped afterwards.
void register_joint(pybind11::module_& module);

}  // namespace rararerud_py::model
