/*
 * Each Python exception class is created on the first call to its accessor and kept in a
 * function-local static handle. The two specific errors take `viewer_error_type()` as their base,
 * so asking for either creates the base first, and catching the base catches both.
 */
#include "rararerud_py/viewer/viewer_errors.hpp"

#include "rararerud_py/binding/errors.hpp"

namespace rararerud_py::viewer {

pybind11::handle viewer_error_type() {
    static const pybind11::handle type =
        exception_type("rararerud.viewer.ViewerError", "Base exception for viewer errors", PyExc_Exception);
    return type;
}

pybind11::handle viewer_launch_error_type() {
    static const pybind11::handle type = exception_type(
        "rararerud.viewer.ViewerLaunchError", "Raise when the viewer fails to launch", viewer_error_type());
    return type;
}

pybind11::handle viewer_invalid_argument_error_type() {
    static const pybind11::handle type = exception_type(
        "rararerud.viewer.ViewerInvalidArgumentError", "Raise when invalid arguments are provided", viewer_error_type());
    return type;
}

}  // namespace rararerud_py::viewer
