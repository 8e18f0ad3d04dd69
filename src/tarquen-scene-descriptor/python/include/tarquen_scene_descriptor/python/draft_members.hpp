#pragma once

namespace tarquen_scene_descriptor::pybindings {

/// Constructors, factories and counts some draft classes have beside their
/// field properties: `Range(lower, upper)`, `Camera(...)`, the two
/// `CollisionMask` factories, `MeshData`'s counts and the lidar pattern
/// makers.
void add_draft_members();

}  // namespace tarquen_scene_descriptor::pybindings
