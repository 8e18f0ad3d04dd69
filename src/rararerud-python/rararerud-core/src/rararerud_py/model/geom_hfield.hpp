#pragma once

// `GeomHField.sample_height`: world-space terrain heights under XY points,
// for every selected world.

#include "rararerud_py/model/scene_model.hpp"

#include <rararerud_core/model/hfield.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <pybind11/pybind11.h>

#include <cstddef>

namespace rararerud_py::model {

/// The height-field asset a geometry names: `error` (a `RuntimeError`) when
/// it names none or one the model lacks.
const rararerud_core::model::hfield::HField& geom_hfield(const SceneModel& model, std::size_t geom,
                                                         std::size_t& index, const char* error);
/// The same, read through a viewer of the model the caller already holds.
const rararerud_core::model::hfield::HField& geom_hfield(const SceneModel& model,
                                                         const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                                                         std::size_t geom, std::size_t& index, const char* error);

/// Adds `sample_height` to the module's `GeomHField`.
void add_sample_height(pybind11::module_& module);

}  // namespace rararerud_py::model
