#pragma once

// A property that answers a new array: assigning to it would look like a
// write and change nothing, so it is refused with the setter to call.

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace rararerud_py::model {

/// `name` reads through `getter`; an assignment raises AttributeError
/// naming `setter`, a deletion "can't delete attribute".
template <class Class, class Getter>
void def_copied(Class& cls, const char* name, const char* setter, Getter&& getter, const char* doc) {
    namespace py = pybind11;
    const py::cpp_function get(std::forward<Getter>(getter), py::is_method(cls));
    const std::string refusal = std::string(name) + " returns a copy and cannot be assigned: write it with " + setter + "(" +
                                name + ")";
    const py::cpp_function set([refusal](const py::object&, const py::object&) { throw py::attribute_error(refusal); },
                               py::is_method(cls), py::arg("value"));
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    cls.attr(name) = py::module_::import("builtins").attr("property")(get, set, del, doc);
}

}  // namespace rararerud_py::model
