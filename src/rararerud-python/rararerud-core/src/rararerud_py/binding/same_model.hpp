#pragma once

// Indices cached from one model must never read the worlds of another.

#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"

namespace rararerud_py::model {

/// ValueError when `data` was made from another model.
void check_same_model(const SceneModel& model, const data::SceneData& data);

}  // namespace rararerud_py::model
