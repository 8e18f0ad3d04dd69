#pragma once

// `Link`: one link of a model, its poses, velocities, external wrenches and
// per-world mass-property overrides.

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>

namespace rararerud_py::model {

/// Adds `Link` to the module, `SceneModel.links`, and makes one view per
/// link for every new model.
void register_link(pybind11::module_& module);

/// The index of `value`, a `Link` of `model`: `TypeError` naming `name` for
/// anything else, `ValueError` for a link of another model.
std::size_t link_index_arg(const pybind11::handle& value, const pybind11::object& model, const char* name);

/// The model's own `Link` object of link `index`, or None.
pybind11::object link_of(const pybind11::object& model, std::optional<std::size_t> index);

}  // namespace rararerud_py::model
