#pragma once

// Closest-hit ray casts against one world of a `SceneData`, answered from the
// broad-phase workspace its last step kept.

#include <pybind11/pybind11.h>

namespace rararerud_py::low {

/// Adds `Ray`, `RaycastInfo`, `RaycastResult`, `raycast_closest`,
/// `enable_immediate_raycast` and `is_immediate_raycast_enabled`, in this order.
void register_raycast(pybind11::module_& low);

}  // namespace rararerud_py::low
