/*
 * Converts Python arguments to C++ integers, floats and paths through the interpreter's own
 * protocols, and replaces its type errors with ones that name the argument. Each converter stands
 * alone and reports failure by throwing, so callers get a usable value or none.
 */
#include "rararerud_py/binding/args.hpp"

#include <system_error>

namespace py = pybind11;

namespace rararerud_py {

std::string type_text(py::handle value) { return py::str(py::type::handle_of(value)).cast<std::string>(); }

std::uint64_t unsigned_arg(py::handle value, const char* name) {
    // `__index__` is the interpreter's mark of an exact integer (NumPy's
    // integer scalars have it, its float scalars do not).
    if (!PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string("argument '") + name + "': expected an int, got " + type_text(value));
    }
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    const unsigned long long count = PyLong_AsUnsignedLongLong(index.ptr());
    // The conversion signals failure with 2^64 - 1, which is also a valid count, so only the error
    // flag can tell them apart.
    if (PyErr_Occurred()) throw py::error_already_set();
    return count;
}

float float_arg(py::handle value, const char* name) {
    const double number = PyFloat_AsDouble(value.ptr());
    // -1.0 is both a legal number and the failure value, so the error flag is looked at as well.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(std::string("argument '") + name + "': must be real number, not " +
                             py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
    }
    return static_cast<float>(number);
}

std::filesystem::path path_arg(pybind11::handle value, const char* name) {
    PyObject* path = PyOS_FSPath(value.ptr());
    if (!path) {
        PyErr_Clear();
        throw pybind11::type_error(std::string("argument '") + name + "': expected a str or os.PathLike, got " +
                                   type_text(value));
    }
    // Takes over the new reference; the raw `path` below is valid only while `fspath` lives.
    auto fspath = pybind11::reinterpret_steal<pybind11::object>(path);
    if (PyBytes_Check(path)) return std::string(PyBytes_AS_STRING(path), PyBytes_GET_SIZE(path));
    // Encoding with the file system's codec restores name bytes that Python had smuggled into the
    // str as surrogates.
    auto bytes = pybind11::reinterpret_steal<pybind11::object>(PyUnicode_EncodeFSDefault(path));
    if (!bytes) throw pybind11::error_already_set();
    return std::string(PyBytes_AS_STRING(bytes.ptr()), PyBytes_GET_SIZE(bytes.ptr()));
}

std::filesystem::path scene_file_path(std::filesystem::path path) {
    std::error_code ignored;
    // Fails when any part of the path does not exist, and then the path goes back unchanged.
    if (auto canonical = std::filesystem::canonical(path, ignored); !ignored) return canonical;
    return path;
}

}  // namespace rararerud_py
