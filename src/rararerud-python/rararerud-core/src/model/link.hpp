#pragma once

// `Link`: one link of a model, its poses, velocities, external wrenches and
// per-world mass-property overrides.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `Link` to the module, `SceneModel.links`, and makes one view per
/// link for every new model.
void register_link(pybind11::module_& module);

}  // namespace rararerud_py::model
