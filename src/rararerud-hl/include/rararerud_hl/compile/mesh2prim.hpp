#pragma once

#include "rararerud_hl/asset.hpp"
#include "rararerud_hl/error.hpp"

#include <tarquen_scene_descriptor/multibody/link.hpp>

namespace rararerud_hl::compile::mesh2prim {

/// Rewrites every geometry that asks for a sphere, capsule, cylinder, box or
/// ellipsoid and names a mesh into that primitive fitted to the mesh's box:
/// size from the half extents, position moved by the box centre, mesh and
/// mesh scale removed. Geometries are visited world geometries first, then
/// each body's links depth first; the first failure (`MeshNotFound`,
/// `EmptyMesh`) is thrown and the geometries rewritten before it stay so.
void obtain_primitive_geom_from_mesh(tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
                                     const asset::MeshModelSet& meshes);

}  // namespace rararerud_hl::compile::mesh2prim
