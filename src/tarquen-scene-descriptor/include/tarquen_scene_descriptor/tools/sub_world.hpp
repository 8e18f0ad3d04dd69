#pragma once

#include "tarquen_scene_descriptor/world.hpp"

#include <string_view>

namespace tarquen_scene_descriptor::tools::sub_world {

/// The sub-tree rooted at the first link named `link_name` as a world of
/// its own: that link becomes the base link of a single body, and the
/// source's tendons, actuators, equality constraints, collision pairs and
/// sensors come along when they refer only to the sub-tree's items, and its
/// keyframes cut down to the sub-tree's coordinates and kept actuators. Names, the world's
/// name and source path are kept; options and settings are the defaults.
/// Throws `WorldToolError` when no link has the name or a keyframe is too
/// short to cut. The source is never changed.
World gen_sub_world(const World& world, std::string_view link_name);

}  // namespace tarquen_scene_descriptor::tools::sub_world
