#pragma once

// Classes of `rararerud.render` and `_exper` carry the dotted module name
// ("rararerud.render.Image"), which the binding layer takes from the scope's
// `__module__` while it makes a type.

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

/// Gives `module` a `__module__` of `dotted` for its lifetime, so that the
/// classes made in it are named under `dotted`.
class DottedClassNames {
public:
    DottedClassNames(pybind11::module_& module, const char* dotted) : module_(module) {
        module_.attr("__module__") = pybind11::str(dotted);
    }
    ~DottedClassNames() {
        if (PyObject_DelAttrString(module_.ptr(), "__module__") != 0) PyErr_Clear();
    }
    DottedClassNames(const DottedClassNames&) = delete;
    DottedClassNames& operator=(const DottedClassNames&) = delete;

private:
    pybind11::module_& module_;
};

}  // namespace rararerud_py::render
