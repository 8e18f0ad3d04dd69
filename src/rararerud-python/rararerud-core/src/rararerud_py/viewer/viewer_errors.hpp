#pragma once

// The exception classes of `rararerud.viewer`, made once per process.

#include <pybind11/pybind11.h>

namespace rararerud_py::viewer {

pybind11::handle viewer_error_type();
pybind11::handle viewer_launch_error_type();
pybind11::handle viewer_invalid_argument_error_type();

}  // namespace rararerud_py::viewer
