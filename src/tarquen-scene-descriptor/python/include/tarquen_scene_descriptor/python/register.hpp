#pragma once

#include <pybind11/pybind11.h>

namespace tarquen_scene_descriptor::pybindings {

/// Adds the draft and enumeration classes to `module` in their fixed order.
void register_classes(pybind11::module_& module);

}  // namespace tarquen_scene_descriptor::pybindings
