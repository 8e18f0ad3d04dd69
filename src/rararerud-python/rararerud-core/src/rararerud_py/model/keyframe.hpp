#pragma once

// `Keyframe`: one stored keyframe of a model, readable and applicable to the
// worlds of a `SceneData`.

#include "rararerud_py/model/scene_model.hpp"

#include <pybind11/pybind11.h>

#include <cstddef>

namespace rararerud_py::model {

struct PyKeyframe {
    pybind11::object model;
    std::size_t index = 0;
};

void register_keyframe(pybind11::module_& module);

/// `SceneModel.keyframes`: the same view objects on every read.
void add_keyframe_list(pybind11::class_<SceneModel>& scene_model);

}  // namespace rararerud_py::model
