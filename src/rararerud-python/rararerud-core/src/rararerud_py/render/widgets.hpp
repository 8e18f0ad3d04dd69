#pragma once

// The widgets of a render window from Python: `RenderWidgets` makes camera
// viewports and image widgets, whose handles `CameraViewport` and
// `ImageWidget` (of `rararerud.render.widgets`) update and remove them. The
// client's `Widgets` state is the only record of a widget; a handle holds
// its app, what it shows and its id.

#include <vorrik_render/widget/widget.hpp>

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

struct PyRenderWidgets {
    pybind11::object app;
};

struct PyCameraViewport {
    pybind11::object app;
    /// The `rararerud.Camera` shown.
    pybind11::object camera;
    vorrik_render::widget::WidgetId id;
};

struct PyImageWidget {
    pybind11::object app;
    /// The `Image` shown.
    pybind11::object image;
    vorrik_render::widget::WidgetId id;
};

/// `RenderWidgets` in `rararerud.render`.
void register_render_widgets(pybind11::module_& module);
/// `CameraViewport` and `ImageWidget` in `rararerud.render.widgets`.
void register_widget_handles(pybind11::module_& widgets);

}  // namespace rararerud_py::render
