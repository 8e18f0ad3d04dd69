#pragma once

// `rararerud.viewer.launch`: the blocking interactive viewer from Python.

#include <vorrik_viewer/viewer/launch.hpp>

#include <pybind11/pybind11.h>

#include <optional>

namespace rararerud_py::viewer {

/// The viewer's options for `model` (None or a SceneModel) and `data` (None,
/// or a SceneData selecting at most one world; read only with a model):
/// copies of the compiled model and of the selected world's state.
/// ViewerInvalidArgumentError for other data or several worlds.
vorrik_viewer::viewer::ViewerLaunchOptions launch_options(const pybind11::object& model, const pybind11::object& data, bool play);

/// Adds `launch` to the viewer submodule.
void register_launch(pybind11::module_& viewer);

}  // namespace rararerud_py::viewer
