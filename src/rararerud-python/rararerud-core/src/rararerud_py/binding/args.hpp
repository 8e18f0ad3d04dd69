#pragma once

// Argument conversions that name the argument in their `TypeError`.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace rararerud_py {

/// "<class 'X'>" of a value's type.
std::string type_text(pybind11::handle value);

/// `value` when it is an instance of `T`, else `TypeError` "argument
/// '{name}': expected {class_name}, got {type}".
template <class T>
pybind11::object instance_arg(pybind11::handle value, const char* name, const char* class_name) {
    if (!pybind11::isinstance<T>(value)) {
        throw pybind11::type_error(std::string("argument '") + name + "': expected " + class_name + ", got " +
                                   type_text(value));
    }
    return pybind11::reinterpret_borrow<pybind11::object>(value);
}

/// A Python int, or any object with `__index__`, as an unsigned 64-bit
/// count: `TypeError` naming the argument for another type, the interpreter's `OverflowError` for a
/// negative or too large value.
std::uint64_t unsigned_arg(pybind11::handle value, const char* name);

/// A Python number as a 32-bit float: `TypeError` "argument '{name}': must
/// be real number, not {type name}" for anything else.
float float_arg(pybind11::handle value, const char* name);

/// A path argument (a str or os.PathLike) as the file system names it: its
/// bytes, never re-encoded; `TypeError` "argument '{name}': expected a str
/// or os.PathLike, got {type}" for anything else.
std::filesystem::path path_arg(pybind11::handle value, const char* name);

/// A scene file's path made absolute (links resolved) against the working
/// directory when it names an existing file, so that what the loaders look
/// for above the file's folder (a URDF's package roots) sees the whole path;
/// as given otherwise, for the loader's own error.
std::filesystem::path scene_file_path(std::filesystem::path path);

}  // namespace rararerud_py
