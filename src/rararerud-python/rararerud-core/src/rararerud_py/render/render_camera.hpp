#pragma once

// `RenderCamera` of `rararerud.render`: one model camera of one scene of a
// render app.

#include <pybind11/pybind11.h>

#include <cstddef>

namespace rararerud_py::render {

class PyRenderApp;

struct PyRenderCamera {
    pybind11::object app;
    /// Lives inside `app`.
    PyRenderApp* owner = nullptr;
    std::size_t scene = 0;
    std::size_t index = 0;
};

void register_render_camera(pybind11::module_& module);

}  // namespace rararerud_py::render
