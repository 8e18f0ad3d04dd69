#pragma once

// The Python class `SceneModel` and its name lookups (the object itself is
// in binding/).

#include "rararerud_py/binding/scene_model.hpp"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace rararerud_py::model {

using NameLookup = std::function<std::optional<std::size_t>(const SceneModel&, const std::string&)>;

/// The position of a height-field asset name.
extern const NameLookup hfield_name;

/// The index a key names: a non-negative int (bools included) or a name
/// (`by_name`); `RuntimeError` "Invalid argument type: {}" for other keys.
std::optional<std::size_t> key_index(const SceneModel& model, pybind11::handle key, const NameLookup& by_name);

/// Adds `SceneModel` to the module; further members are added to the
/// returned class by the registration of their own files.
pybind11::class_<SceneModel> register_scene_model(pybind11::module_& module);

}  // namespace rararerud_py::model
