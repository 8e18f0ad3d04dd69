#include "rararerud_py/render/render_camera.hpp"

namespace py = pybind11;

namespace rararerud_py::render {

void register_render_camera(py::module_& module) {
    py::class_<PyRenderCamera>(module, "RenderCamera", "A camera of a scene of the render app.");
}

}  // namespace rararerud_py::render
