// Test-only module: reaches state of `rararerud` objects that only the
// render road reads, so that Python tests can watch it. Types are shared
// with `rararerud` through the binding layer's common type registry.

#include "rararerud_py/binding/scene_data.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using rararerud_py::data::SceneData;

PYBIND11_MODULE(rararerud_render_hooks, module) {
    module.def("size_changed", [](const SceneData& data) { return data.size_changed(); }, py::arg("data"));
    module.def("clear_size_changed", [](const SceneData& data) { data.clear_size_changed(); }, py::arg("data"));
}
