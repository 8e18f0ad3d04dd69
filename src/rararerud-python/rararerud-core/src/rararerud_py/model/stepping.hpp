#pragma once

// Stepping and forward kinematics of the selected worlds of a `SceneData`,
// shared by the `SceneModel` methods and the module functions.

#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/model/scene_model.hpp"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace rararerud_py::model {

void step(SceneModel& model, data::SceneData& data);
/// `n` above 4294967295 is refused with ValueError before any world steps.
void step_n(SceneModel& model, data::SceneData& data, std::uint64_t n);
void forward_kinematic(SceneModel& model, data::SceneData& data);

/// `doc` of a getter of link poses, link velocities or sensor values with
/// the note that they describe the state the last step started from,
/// placed before a "Raises:" section.
std::string last_step_doc(std::string_view doc);

/// Adds `step`, `step_n`, `forward_kinematic` to `SceneModel`.
void add_stepping(pybind11::class_<SceneModel>& scene_model);

}  // namespace rararerud_py::model
