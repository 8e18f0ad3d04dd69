#pragma once

// The cooked collision data of one compilation: hulls, octrees and the
// instances that index them, all append-only so handed-out indices stay valid.

#include "rararerud_mesh_cooking/convex.hpp"
#include "rararerud_mesh_cooking/pipeline/key.hpp"

#include <rararerud_sdf_cooking/builder.hpp>

#include <cstddef>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rararerud_mesh_cooking::pipeline::artifact {

inline constexpr const char* kEmptyHullRangeMessage = "prepared hull range must contain at least one convex hull";

/// Hulls [start, end) of `convex_hulls`, never empty.
struct ConvexDecompositionInstance {
    std::size_t start;
    std::size_t end;
};
struct SingleConvexInstance {
    std::size_t hull;
};
/// The padded bounding box's hull.
struct AabbFallbackInstance {
    std::size_t hull;
};
struct SdfInstance {
    std::size_t octree;
};
using PreparedCollisionInstance =
    std::variant<ConvexDecompositionInstance, SingleConvexInstance, AabbFallbackInstance, SdfInstance>;

struct PreparedCollisionArtifacts {
    std::vector<convex::ConvexHullData> convex_hulls;
    std::vector<rararerud_sdf_cooking::builder::SdfOctreeData> sdf_octrees;
    std::vector<PreparedCollisionInstance> instances;
    /// One instance per sub-mesh of the source, in the source's order.
    std::unordered_map<key::MeshUsageKey, std::vector<std::size_t>, key::MeshUsageKeyHash> name_instance_ids;

    /// These three throw `InvalidCookedHulls` for an empty hull list; `mesh_id`
    /// is only used in that message.
    std::size_t insert_convex_decomposition_instance(std::size_t mesh_id, std::vector<convex::ConvexHullData> hulls);
    std::size_t insert_single_convex_instance(std::size_t mesh_id, convex::ConvexHullData hull);
    std::size_t insert_aabb_fallback_instance(std::size_t mesh_id, convex::ConvexHullData hull);
    std::size_t insert_sdf_instance(rararerud_sdf_cooking::builder::SdfOctreeData octree);
    /// Replaces any earlier list under `key`.
    void insert_name_instance_ids(key::MeshUsageKey key, std::vector<std::size_t> instance_ids);

private:
    std::size_t append_hulls(std::size_t mesh_id, std::vector<convex::ConvexHullData> hulls);
};

}  // namespace rararerud_mesh_cooking::pipeline::artifact
