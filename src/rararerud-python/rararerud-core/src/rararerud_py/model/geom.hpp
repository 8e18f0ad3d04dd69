#pragma once

// `Geom` and its ten shape classes: one geometry of a model, its world pose,
// velocities, bounding boxes and per-world size and friction overrides.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `Geom` and the shape classes to the module, `SceneModel.geoms`, and
/// makes one view per geometry (of its shape's class) for every new model.
void register_geom(pybind11::module_& module);

}  // namespace rararerud_py::model
