#pragma once

// Prepared collision data turned into the shapes the narrow phase collides.

#include "rararerud_mesh_cooking/convex.hpp"

#include <phys_collision/shapes/convex_hull/convex_hull.hpp>
#include <phys_collision/shapes/sdf/shape.hpp>
#include <rararerud_sdf_cooking/builder.hpp>

#include <string>

namespace rararerud_mesh_cooking::pipeline {

/// The runtime hull of a cooked hull of the cleaned mesh `mesh_id`. Throws
/// `InvalidCookedHulls` when the runtime builder refuses it.
phys_collision::shapes::convex_hull::ConvexHull runtime_convex_hull(std::size_t mesh_id,
                                                                    const convex::ConvexHullData& hull);

/// The collision shape of a cooked octree of mesh source `source`. Throws
/// `SdfOctreeFailed` when the field refuses the leaves.
phys_collision::shapes::sdf::shape::SdfShape runtime_sdf_shape(const std::string& source,
                                                              const rararerud_sdf_cooking::builder::SdfOctreeData& data);

}  // namespace rararerud_mesh_cooking::pipeline
