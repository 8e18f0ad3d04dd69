#pragma once

// The records of a world that a sub-world takes along: those whose every
// reference names an item of the sub-tree.

#include "tarquen_scene_descriptor/world.hpp"

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarquen_scene_descriptor::tools::sub_world {

using NameSet = std::unordered_set<std::string_view>;

/// The names of a sub-tree's items; absent names add nothing. Views into
/// the source world, which must outlive them.
struct SubTreeNames {
    NameSet links;
    NameSet joints;
    NameSet geoms;
    NameSet sites;
    /// Assets named by the sub-tree's geometries, sites and splats.
    NameSet meshes;
    NameSet hfields;
    NameSet materials;
    NameSet gaussian_clouds;
};

SubTreeNames gather_names(const multibody::Link& root);

/// The source catalog's entries that the sub-tree names, and the textures
/// of the kept materials; no skybox.
assets::AssetSpecs carried_assets(const assets::AssetSpecs& source, const SubTreeNames& names);

/// Copies into `sub` the source's tendons, actuators, equality constraints
/// and sensors that refer only to the sub-tree, in source order; returns
/// the source indices of the kept actuators, whose control entries the
/// keyframes keep.
std::vector<std::size_t> carry_referring_records(const World& world, const SubTreeNames& names, World& sub);

}  // namespace tarquen_scene_descriptor::tools::sub_world
