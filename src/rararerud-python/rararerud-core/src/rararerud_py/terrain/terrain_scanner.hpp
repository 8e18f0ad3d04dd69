#pragma once

// `TerrainScanner`: terrain heights (or a frame's clearance above them) at a
// fixed point pattern carried by a link, for every selected world. All static
// parameters are checked and cached once, so a scan only reads poses.

#include <pybind11/pybind11.h>

namespace rararerud_py::terrain {

/// Adds `TerrainScanner` to the module.
void register_terrain_scanner(pybind11::module_& module);

}  // namespace rararerud_py::terrain
