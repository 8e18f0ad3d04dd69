/*
 * Builds the Python modules `rararerud.render`, with `widgets` and `_exper` below it, and
 * `rararerud.viewer`. Each one is first made by make_submodule, which attaches it and enters it
 * under its dotted name, and is then handed to the register functions of the render or viewer
 * code. Exception types come from accessor functions and are merely bound to module attributes
 * here, so Python code catches the very type objects those accessors return.
 */
#include "rararerud_py/submodules/submodules.hpp"

#include "rararerud_py/render/dlpack/tensor.hpp"
#include "rararerud_py/render/capture_task.hpp"
#include "rararerud_py/render/image.hpp"
#include "rararerud_py/render/input.hpp"
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/render_camera.hpp"
#include "rararerud_py/render/render_gizmos.hpp"
#include "rararerud_py/render/render_holds.hpp"
#include "rararerud_py/render/render_ui.hpp"
#include "rararerud_py/render/dotted_class_names.hpp"
#include "rararerud_py/render/render_errors.hpp"
#include "rararerud_py/render/settings.hpp"
#include "rararerud_py/render/widget_layout.hpp"
#include "rararerud_py/render/widgets.hpp"
#include "rararerud_py/viewer/launch.hpp"
#include "rararerud_py/viewer/viewer_errors.hpp"

namespace py = pybind11;

namespace rararerud_py::submodules {

namespace {

// An attribute already stored under `name` is replaced. The module takes its own reference, so the
// handle passed in need not own one.
void add_exception(py::module_& module, const char* name, py::handle type) { module.attr(name) = type; }

}  // namespace

void register_render(py::module_& parent) {
    py::module_ render = make_submodule(parent, "render", "rararerud");
    {
        // The braces bound the life of `names`: it covers the registrations of this module and is
        // gone before `widgets` is made, where another object with its own prefix takes over.
        const render::DottedClassNames names(render, "rararerud.render");
        render::register_client_error_translation();
        render::register_render_app(render);
        render::register_input(render);
        add_exception(render, "RenderError", render::render_error_type());
        add_exception(render, "RenderClosedError", render::render_closed_error_type());
        add_exception(render, "InvalidArgumentError", render::invalid_argument_error_type());
        add_exception(render, "InvalidFileError", render::invalid_file_error_type());
        add_exception(render, "OtherRenderError", render::other_render_error_type());
        render::register_render_opt(render);
        render::register_render_ui(render);
        render::register_color(render);
        render::register_render_settings(render);
        render::register_render_gizmos(render);
        render::register_image(render);
        render::register_capture_task(render);
        render::register_render_camera(render);
        render::register_system_camera(render);
        render::register_render_widgets(render);
        render::register_layout(render);
        render::register_render_holds(render);
    }
    // The last argument must spell the dotted name of `render` itself: "rararerud.render" and
    // "widgets" give the entry "rararerud.render.widgets", the prefix repeated for `names` below.
    py::module_ widgets = make_submodule(render, "widgets", "rararerud.render");
    {
        const render::DottedClassNames names(widgets, "rararerud.render.widgets");
        render::register_widget_handles(widgets);
    }
    py::module_ exper = make_submodule(render, "_exper", "rararerud.render");
    {
        const render::DottedClassNames names(exper, "rararerud.render._exper");
        render::dlpack::register_tensor(exper);
    }
    render::register_batch_render(exper);
}

void register_viewer(py::module_& parent) {
    py::module_ viewer = make_submodule(parent, "viewer", "rararerud");
    rararerud_py::viewer::register_launch(viewer);
    add_exception(viewer, "ViewerError", rararerud_py::viewer::viewer_error_type());
    add_exception(viewer, "ViewerLaunchError", rararerud_py::viewer::viewer_launch_error_type());
    add_exception(viewer, "ViewerInvalidArgumentError", rararerud_py::viewer::viewer_invalid_argument_error_type());
}

}  // namespace rararerud_py::submodules
