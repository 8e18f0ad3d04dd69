#pragma once

// The driver of collider cooking: the compiler registers every sub-mesh of
// every mesh asset, then `build` cooks each distinct (scale, mesh, policy)
// once into the prepared collision artifacts.

#include "rararerud_mesh_cooking/pipeline/artifact.hpp"
#include "rararerud_mesh_cooking/pipeline/error.hpp"
#include "rararerud_mesh_cooking/pipeline/request.hpp"
#include "rararerud_mesh_cooking/pipeline/source.hpp"

#include <tarquen_scene_descriptor/assets/mesh_asset.hpp>
#include <tarquen_scene_descriptor/assets/mesh_data.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace rararerud_mesh_cooking::pipeline {

namespace assets = tarquen_scene_descriptor::assets;

/// Called with a stage name and the finished share of it.
using ProgressReporter = std::function<void(std::string_view stage, float progress)>;

/// `path` with `submesh` as its path inside the file.
assets::AssetPath canonical_path(const assets::AssetPath& path, const std::string& submesh);

struct ConvexDecompositionCooked {
    std::vector<convex::ConvexHullData> hulls;
    /// How far the parts stray from the mesh, in the threshold's units.
    double concavity = 0.0;
    /// False when the parts stopped above the threshold.
    bool threshold_met = true;
};
struct SingleConvexCooked {
    convex::ConvexHullData hull;
};
struct AabbFallbackCooked {
    convex::ConvexHullData hull;
};
struct SdfCooked {
    rararerud_sdf_cooking::builder::SdfOctreeData octree;
};
using CookedMesh = std::variant<ConvexDecompositionCooked, SingleConvexCooked, AabbFallbackCooked, SdfCooked>;

/// Cooks one request with its policy's cooker. Throws `MeshCookingError`.
CookedMesh cook_mesh_request(const request::MeshCookRequest& request, const toolkit::CanonicalMesh& mesh,
                             const tarquen_scene_descriptor::coacd::CoACDConfig& config, std::size_t hull_budget);

class MeshCookingBuilder {
public:
    /// The index of the cleaned sub-mesh; the first registration of a
    /// canonical path wins. Throws `CanonicalizeFailed`.
    std::size_t canonicalize(assets::AssetPath path, const std::string& source_name, const std::string& submesh,
                             const assets::MeshData& mesh);

    /// Records that `source_name` owns the cleaned mesh. Throws
    /// `ConflictingSourceConfig` when the transform or policy differs from an
    /// earlier registration of the same source.
    void register_source_mesh(const std::string& source_name, std::size_t canonical_id,
                              const assets::MeshTransform& transform, assets::MeshCollisionCookPolicy policy);

    /// Consumes the builder. Throws `MeshCookingError`, or `LoadError` for a
    /// collidable mesh geometry without a mesh.
    std::pair<source::CanonicalMeshSet, artifact::PreparedCollisionArtifacts> build(
        const tarquen_scene_descriptor::physics::SimulateOption& options, const tarquen_scene_descriptor::World& world,
        const ProgressReporter& progress) &&;

private:
    struct AssetPathHash {
        std::size_t operator()(const assets::AssetPath& path) const noexcept;
    };

    source::CanonicalMeshSet set_;
    std::unordered_map<assets::AssetPath, std::size_t, AssetPathHash> canonical_index_;
    request::Registrations registrations_;
};

}  // namespace rararerud_mesh_cooking::pipeline
