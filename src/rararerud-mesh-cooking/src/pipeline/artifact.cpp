/*
 * Stores cooked shapes in shared lists and hands out instance indices that refer to them. The
 * insert methods for hulls go through append_hulls, which rejects an empty list before anything
 * changes; octrees go to their own list. Each then appends one instance and returns its position.
 */
#include "rararerud_mesh_cooking/pipeline/artifact.hpp"

#include "rararerud_mesh_cooking/pipeline/error.hpp"

namespace rararerud_mesh_cooking::pipeline::artifact {

std::size_t PreparedCollisionArtifacts::append_hulls(std::size_t mesh_id, std::vector<convex::ConvexHullData> hulls) {
    if (hulls.empty()) {
        throw error::MeshCookingError(error::MeshCookingError::InvalidCookedHulls{mesh_id, kEmptyHullRangeMessage});
    }
    // Read before the insert, so it is the index of the first new hull.
    const std::size_t start = convex_hulls.size();
    convex_hulls.insert(convex_hulls.end(), std::make_move_iterator(hulls.begin()), std::make_move_iterator(hulls.end()));
    return start;
}

std::size_t PreparedCollisionArtifacts::insert_convex_decomposition_instance(std::size_t mesh_id,
                                                                            std::vector<convex::ConvexHullData> hulls) {
    // Must be taken before the move below empties the list. With 5 hulls stored and 3 added, the
    // instance becomes {5, 8}, end exclusive.
    const std::size_t count = hulls.size();
    const std::size_t start = append_hulls(mesh_id, std::move(hulls));
    instances.push_back(ConvexDecompositionInstance{start, start + count});
    return instances.size() - 1;
}

std::size_t PreparedCollisionArtifacts::insert_single_convex_instance(std::size_t mesh_id, convex::ConvexHullData hull) {
    std::vector<convex::ConvexHullData> one;
    one.push_back(std::move(hull));
    instances.push_back(SingleConvexInstance{append_hulls(mesh_id, std::move(one))});
    return instances.size() - 1;
}

std::size_t PreparedCollisionArtifacts::insert_aabb_fallback_instance(std::size_t mesh_id, convex::ConvexHullData hull) {
    std::vector<convex::ConvexHullData> one;
    one.push_back(std::move(hull));
    instances.push_back(AabbFallbackInstance{append_hulls(mesh_id, std::move(one))});
    return instances.size() - 1;
}

std::size_t PreparedCollisionArtifacts::insert_sdf_instance(rararerud_sdf_cooking::builder::SdfOctreeData octree) {
    // Stored first, so that the size minus one below is this octree's index.
    sdf_octrees.push_back(std::move(octree));
    instances.push_back(SdfInstance{sdf_octrees.size() - 1});
    return instances.size() - 1;
}

void PreparedCollisionArtifacts::insert_name_instance_ids(key::MeshUsageKey key, std::vector<std::size_t> instance_ids) {
    // The instance ids are stored as given, without a check against the instances list.
    name_instance_ids.insert_or_assign(std::move(key), std::move(instance_ids));
}

}  // namespace rararerud_mesh_cooking::pipeline::artifact
