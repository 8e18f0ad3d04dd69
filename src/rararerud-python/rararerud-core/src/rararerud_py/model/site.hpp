#pragma once

// `Site`: a frame fixed to a link or to the world, its world pose and
// Jacobian; `SiteShape`, the kinds of a site's marker.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

void register_site(pybind11::module_& module);

}  // namespace rararerud_py::model
