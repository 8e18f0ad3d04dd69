#pragma once

// `RenderUI` of `rararerud.render`: buttons and toggles of one render app,
// made at every read of its `ui`.

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

struct PyRenderUi {
    pybind11::object app;
};

void register_render_ui(pybind11::module_& module);

}  // namespace rararerud_py::render
