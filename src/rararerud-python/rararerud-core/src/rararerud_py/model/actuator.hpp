#pragma once

// `Actuator` and its five kinds: an actuator's description, its control and
// its force-law parameters per world.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// Adds `Actuator` and its subclasses and makes one view of its kind's
/// class per actuator of every model wrapped afterwards.
void register_actuator(pybind11::module_& module);

}  // namespace rararerud_py::model
