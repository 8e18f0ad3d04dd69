#pragma once

// Private calls that slow an app's renderer thread on purpose, for the
// tests of closing and stopping under load.

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

/// `_delay_next_frame(app, seconds)`, `_hold_closing_frame(app)` and `_hold_release(app)`.
void register_render_holds(pybind11::module_& module);

}  // namespace rararerud_py::render
