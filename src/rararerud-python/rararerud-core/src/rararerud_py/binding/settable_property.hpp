#pragma once

// A read-write property whose deletion fails with "can't delete attribute",
// the text the module's settable properties share.

#include <pybind11/pybind11.h>

#include <utility>

namespace rararerud_py::model {

template <class Class, class Getter, class Setter>
void def_settable(Class& cls, const char* name, Getter&& getter, Setter&& setter, const char* doc) {
    namespace py = pybind11;
    const py::cpp_function get(std::forward<Getter>(getter), py::is_method(cls));
    const py::cpp_function set(std::forward<Setter>(setter), py::is_method(cls), py::arg("value"));
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    cls.attr(name) = py::module_::import("builtins").attr("property")(get, set, del, doc);
}

}  // namespace rararerud_py::model
