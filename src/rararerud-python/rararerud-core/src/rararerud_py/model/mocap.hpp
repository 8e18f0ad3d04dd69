#pragma once

// `Mocap`: a body whose pose is set from outside, teleported per world.

#include <pybind11/pybind11.h>

#include <cstddef>

namespace rararerud_py::model {

void register_mocap(pybind11::module_& module);

/// A new `Mocap` of `body`, a `Body` view of a mocap body of `model`.
pybind11::object new_mocap(const pybind11::object& model, const pybind11::object& body, std::size_t body_index);

}  // namespace rararerud_py::model
