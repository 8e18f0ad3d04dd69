#pragma once

// `Options`: the simulation options of a model, read and changed in place
// between steps.

#include "rararerud_py/model/scene_model.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

void register_options(pybind11::module_& module);

/// `SceneModel.options`: a new `Options` view on every read.
void add_options_property(pybind11::class_<SceneModel>& scene_model);

}  // namespace rararerud_py::model
