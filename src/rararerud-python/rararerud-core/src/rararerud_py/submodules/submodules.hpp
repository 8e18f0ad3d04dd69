#pragma once

// Submodules of `rararerud`, each entered in the interpreter's module table
// under its dotted name so that it can be imported by that name.

#include <pybind11/pybind11.h>

#include <string_view>

namespace rararerud_py::submodules {

/// A new module `name`, attached to `parent` and entered in `sys.modules`
/// as "{dotted_parent}.{name}".
pybind11::module_ make_submodule(pybind11::module_& parent, const char* name, std::string_view dotted_parent);

/// Enters `submodule` in `sys.modules` as "{parent}.{submodule.__name__}"
/// through the C API; a failure prints the Python error and panics.
void fix_import(pybind11::handle submodule, std::string_view parent);

/// `render` with `render.widgets` and `render._exper`, and their exceptions.
void register_render(pybind11::module_& parent);
/// `viewer` and its exceptions.
void register_viewer(pybind11::module_& parent);
/// The four actuator-override exceptions of the module itself.
void register_actuator_errors(pybind11::module_& module);

}  // namespace rararerud_py::submodules
