#pragma once

// `Shape`, the source kind of a geometry, and `ColliderShape`, the runtime
// kind of a low-level collider: two closed enumerations whose members never
// meet.

#include "rararerud_py/binding/plain_enum.hpp"

#include <tarquen_scene_descriptor/multibody/geom.hpp>

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

struct ShapeTag {};
struct ColliderShapeTag {};
using PyShape = PlainEnum<ShapeTag>;

/// The `Shape` of a descriptor shape kind.
PyShape shape_of(tarquen_scene_descriptor::multibody::geom::ShapeType kind);

void register_shape(pybind11::module_& module);
void register_collider_shape(pybind11::module_& low);

}  // namespace rararerud_py::model
