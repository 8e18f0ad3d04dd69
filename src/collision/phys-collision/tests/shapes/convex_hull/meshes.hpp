#pragma once

// Small convex meshes for the hull tests.

#include "phys_collision/shapes/container.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"

#include <random>

namespace phys_collision::testing {

using phys_geom::convex_hull::ConvexMesh;
using shapes::convex_hull::ConvexHull;

/// Axis-aligned cube of edge `edge` centred at the origin; vertex i has bit 0
/// for +x, bit 1 for +y, bit 2 for +z; two triangles per side, wound outward.
ConvexMesh cube_mesh(float edge = 1.0f);
/// Box of half extents `h`, as `cube_mesh`.
ConvexMesh box_mesh(const Eigen::Vector3f& h);
/// Tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), wound outward.
ConvexMesh tetrahedron_mesh();
/// The hull of `count` random points in the ball of radius `radius`.
ConvexMesh random_cloud_mesh(std::mt19937& rng, std::size_t count, float radius);

ConvexHull build(const ConvexMesh& mesh);

/// A container holding `hulls`, and their ids in order.
struct HullStore {
    shapes::ShapeContainer container;
    std::vector<std::uint64_t> ids;
};
HullStore store_of(std::vector<ConvexHull> hulls);

}  // namespace phys_collision::testing
