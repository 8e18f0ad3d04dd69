/*
 * Creates an empty module, sets it on its parent and then enters it in `sys.modules`, so that it
 * can be reached both as an attribute and by a dotted import.
 */
#include "rararerud_py/submodules/submodules.hpp"

#include <vorrik_utils/error.hpp>

#include <cstdio>
#include <string>

namespace py = pybind11;

namespace rararerud_py::submodules {

void fix_import(const py::handle submodule, const std::string_view parent) {
    const std::string name = py::str(submodule.attr("__name__"));
    const std::string dotted = std::string(parent) + "." + name;
    // The dict takes its own reference, so the entry outlives the caller's object.
    if (PyDict_SetItemString(PyImport_GetModuleDict(), dotted.c_str(), submodule.ptr()) != 0) {
        PyErr_Print();
        std::fflush(stderr);
        vorrik_utils::panic("failed to enter {} in sys.modules", dotted);
    }
}

py::module_ make_submodule(py::module_& parent, const char* name, const std::string_view dotted_parent) {
    // PyModule_New returns a new reference, or null with a Python error set, hence the steal and
    // the check.
    auto submodule = py::reinterpret_steal<py::module_>(PyModule_New(name));
    if (!submodule) throw py::error_already_set();
    parent.attr(name) = submodule;
    fix_import(submodule, dotted_parent);
    return submodule;
}

}  // namespace rararerud_py::submodules
