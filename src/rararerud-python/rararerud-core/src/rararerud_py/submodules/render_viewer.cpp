#include "rararerud_py/submodules/submodules.hpp"

#include "rararerud_py/render/python_names.hpp"
#include "rararerud_py/render/settings.hpp"

namespace py = pybind11;

namespace rararerud_py::submodules {

namespace {

void add_exception(py::module_& module, const char* name, py::handle type) { module.attr(name) = type; }

}  // namespace

void register_render(py::module_& parent) {
    py::module_ render = make_submodule(parent, "render", "rararerud");
    static const py::handle render_error =
        exception_type("rararerud.render.RenderError", "Base class for all render errors", PyExc_Exception);
    static const py::handle closed =
        exception_type("rararerud.render.RenderClosedError", "Raise when the render app is closed", render_error);
    static const py::handle invalid_argument = exception_type(
        "rararerud.render.InvalidArgumentError", " Raise when the given arguments are invalid", render_error);
    static const py::handle invalid_file =
        exception_type("rararerud.render.InvalidFileError", "Raise when a file to be loaded is invalid", render_error);
    static const py::handle other = exception_type("rararerud.render.OtherRenderError", "Other render errors", render_error);
    add_exception(render, "RenderError", render_error);
    add_exception(render, "RenderClosedError", closed);
    add_exception(render, "InvalidArgumentError", invalid_argument);
    add_exception(render, "InvalidFileError", invalid_file);
    add_exception(render, "OtherRenderError", other);
    {
        const render::DottedClassNames names(render, "rararerud.render");
        // RenderOpt joins here, RenderUI after it.
        render::register_color(render);
        render::register_render_settings(render);
    }
    make_submodule(render, "widgets", "rararerud.render");
    make_submodule(render, "_exper", "rararerud.render");
}

void register_viewer(py::module_& parent) {
    py::module_ viewer = make_submodule(parent, "viewer", "rararerud");
    static const py::handle viewer_error =
        exception_type("rararerud.viewer.ViewerError", "Base exception for viewer errors", PyExc_Exception);
    static const py::handle launch = exception_type("rararerud.viewer.ViewerLaunchError",
                                                    "Raise when the viewer fails to launch", viewer_error);
    static const py::handle invalid_argument = exception_type(
        "rararerud.viewer.ViewerInvalidArgumentError", "Raise when invalid arguments are provided", viewer_error);
    add_exception(viewer, "ViewerError", viewer_error);
    add_exception(viewer, "ViewerLaunchError", launch);
    add_exception(viewer, "ViewerInvalidArgumentError", invalid_argument);
}

}  // namespace rararerud_py::submodules
