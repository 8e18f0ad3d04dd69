#pragma once

// `RenderCamera` and `SystemCamera` of `rararerud.render`: a model camera of
// one scene of a render app, and the app's interactive orbit camera.

#include <pybind11/pybind11.h>

#include <cstddef>

namespace rararerud_py::render {

struct PyRenderCamera {
    /// The `RenderApp`.
    pybind11::object app;
    std::size_t scene = 0;
    std::size_t index = 0;
};

struct PySystemCamera {
    pybind11::object app;
};

void register_render_camera(pybind11::module_& module);
void register_system_camera(pybind11::module_& module);

}  // namespace rararerud_py::render
