#pragma once

// Closed enumerations of our own: members are class attributes carrying one
// small value; they compare equal to their value or to a member of the same
// class only, offer `int` but no index conversion, order nothing and hash
// nothing.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>

namespace rararerud_py::model {

template <class Tag>
struct PlainEnum {
    std::uint8_t value = 0;
};

struct EnumMember {
    const char* name;
    const char* type_name;
    /// The member's text for the type stubs, none when null.
    const char* doc = nullptr;
};

/// Registers `name` in `scope` with `members` in value order; `listings`
/// adds the static `types()` and `type_names()`.
template <class Tag>
pybind11::class_<PlainEnum<Tag>> register_plain_enum(pybind11::handle scope, const char* name, const char* doc,
                                                      std::span<const EnumMember> members, bool listings = true) {
    namespace py = pybind11;
    using E = PlainEnum<Tag>;
    py::class_<E> cls(scope, name, doc);
    const std::string prefix = std::string(name) + ".";
    cls.def("__int__", [](const E& e) { return e.value; })
        .def("__repr__", [prefix, members](const E& e) { return prefix + members[e.value].name; })
        .def("__eq__",
             [](const E& e, const py::object& other) -> py::object {
                 if (py::isinstance<E>(other)) return py::bool_(e.value == other.cast<const E&>().value);
                 if (PyIndex_Check(other.ptr())) return py::bool_(py::int_(other).cast<long long>() == e.value);
                 return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             })
        .def("__ne__", [](const E& e, const py::object& other) -> py::object {
            py::object equal = py::cast(e).attr("__eq__")(other);
            if (equal.is(py::reinterpret_borrow<py::object>(Py_NotImplemented))) return equal;
            return py::bool_(!equal.cast<bool>());
        });
    cls.attr("__hash__") = py::none();
    py::list all, names;
    // An instance's docstring is its class's: the members' own texts go to
    // `__member_docs__`, which the type stubs read.
    py::dict docs;
    for (std::size_t v = 0; v < members.size(); ++v) {
        py::object member = py::cast(E{static_cast<std::uint8_t>(v)});
        cls.attr(members[v].name) = member;
        all.append(member);
        if (listings) names.append(members[v].type_name);
        if (members[v].doc) docs[members[v].name] = members[v].doc;
    }
    if (!docs.empty()) cls.attr("__member_docs__") = docs;
    if (!listings) return cls;
    cls.def_static("types", [all]() { return py::list(all); }, "types()\n--\n\nEvery member in value order.");
    cls.def_static("type_names", [names]() { return py::list(names); },
                   "type_names()\n--\n\nThe lower-case member names in value order.");
    return cls;
}

}  // namespace rararerud_py::model
