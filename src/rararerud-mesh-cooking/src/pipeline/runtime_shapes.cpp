/*
 * Converts cooked collision data into the shapes the collision library uses at run time, one
 * function for convex hulls and one for SDF octrees. Each rebuilds the library's own structure
 * from the cooked arrays and turns that library's build error into a MeshCookingError naming the
 * mesh id or source, so callers handle a single error type for bad cooked data.
 */
#include "rararerud_mesh_cooking/pipeline/runtime_shapes.hpp"

#include "rararerud_mesh_cooking/pipeline/error.hpp"

namespace rararerud_mesh_cooking::pipeline {

using error::MeshCookingError;

phys_collision::shapes::convex_hull::ConvexHull runtime_convex_hull(std::size_t mesh_id,
                                                                    const convex::ConvexHullData& hull) {
    phys_geom::convex_hull::ConvexMesh mesh;
    mesh.vertices = hull.vertices;
    // The hull builder takes a flat index list, three entries per triangle, so 12 triangles give
    // 36 indices.
    mesh.indices.reserve(3 * hull.triangles.size());
    for (const toolkit::Triangle& triangle : hull.triangles) {
        mesh.indices.insert(mesh.indices.end(), triangle.begin(), triangle.end());
    }
    try {
        return phys_collision::shapes::convex_hull::build_hull_from_convex_mesh(mesh).hull;
    } catch (const phys_geom::convex_hull::ConvexHullConstructError& e) {
        throw MeshCookingError(MeshCookingError::InvalidCookedHulls{mesh_id, e.what()});
    }
}

phys_collision::shapes::sdf::shape::SdfShape runtime_sdf_shape(const std::string& source,
                                                              const rararerud_sdf_cooking::builder::SdfOctreeData& data) {
    namespace octree = phys_collision::shapes::sdf::octree;
    const auto leaves = data.octree.leaves();
    try {
        // The field takes its leaves as a vector, so they are copied out and the cooked data stays
        // unchanged.
        return {octree::SdfOctreeField::from_leaves(data.octree.root_bound(), data.octree.max_depth(),
                                                    std::vector<octree::SdfLeaf>(leaves.begin(), leaves.end())),
                data.mesh_bound};
    } catch (const octree::SdfOctreeFieldBuildError& e) {
        throw MeshCookingError(MeshCookingError::SdfOctreeFailed{source, e.what()});
    }
}

}  // namespace rararerud_mesh_cooking::pipeline
