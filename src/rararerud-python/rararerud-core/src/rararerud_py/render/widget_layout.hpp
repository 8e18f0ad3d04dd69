#pragma once

// `Layout` of `rararerud.render`: where a widget sits in the render window.
// Its six lengths are kept as the caller gave them and parsed only when a
// widget is created or updated.

#include <vorrik_render/widget/widget.hpp>

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

struct PyLayout {
    pybind11::object left, right, top, bottom, width, height;
};

/// One length: a number is pixels; a text is "auto", "<n>px", "<n>%" or
/// "<n>", in any letter case and with white space around it.
vorrik_render::widget::LayoutValue parse_val(pybind11::handle value);

/// The six lengths in the order left, right, top, bottom, width, height;
/// the first that fails is raised.
vorrik_render::widget::WidgetLayout create_rs_layout(const PyLayout& layout);

void register_layout(pybind11::module_& module);

}  // namespace rararerud_py::render
