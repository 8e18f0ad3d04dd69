#pragma once

// `RenderGizmos` of `rararerud.render`: wireframe shapes drawn until the
// next sync and the switches of the application's own physics gizmos,
// made at every read of a render app's `gizmos`.

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

struct PyRenderGizmos {
    pybind11::object app;
};

void register_render_gizmos(pybind11::module_& module);

}  // namespace rararerud_py::render
