#pragma once

// The `World` draft: the root record's conversions and its methods.

#include "tarquen_scene_descriptor/python/draft.hpp"
#include "tarquen_scene_descriptor/world.hpp"

namespace tarquen_scene_descriptor::pybindings {

// Compiled with the world's class in drafts_world.cpp.
extern template PyDraft<World> PyDraft<World>::from_native(const World&);
extern template World PyDraft<World>::to_native() const;

/// `attach`, `deepcopy` and `add_ground_plane`.
void add_world_methods(py::object world_class);

/// A new Python `World` draft of `world`.
py::object world_to_python(const World& world);
/// The record of a Python `World` draft; TypeError naming `argument` for
/// anything else.
World world_from_python(py::handle object, const char* argument);

}  // namespace tarquen_scene_descriptor::pybindings
