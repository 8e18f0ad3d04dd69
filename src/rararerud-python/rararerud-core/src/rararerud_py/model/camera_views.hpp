#pragma once

// `CameraMgr` and `Camera`: the cameras of a model, read and changed in the
// shared model between calls, and their poses per world.

#include "rararerud_py/model/scene_model.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

void register_camera_views(pybind11::module_& module);

/// `SceneModel.cameras`: a `CameraMgr` of the model.
void add_cameras_property(pybind11::class_<SceneModel>& scene_model);

}  // namespace rararerud_py::model
