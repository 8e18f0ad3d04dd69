#pragma once

// Shapes and meshes of the stage become collision and visual geometries on
// the links of their rigid bodies (or on the world), with in-memory mesh
// assets, contact materials and margins.

#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "tarquen_scene_descriptor/multibody/geom.hpp"
#include "usd2tsd/diagnostic.hpp"
#include "usd2tsd/graph.hpp"
#include "usd2tsd/source.hpp"
#include "usd2tsd/util.hpp"

#include <Eigen/Geometry>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace usd2tsd::geom {

namespace tsd = tarquen_scene_descriptor;

void build_geoms(const UsdSceneSource& stage, std::string_view path,
                 std::vector<tarquen_usd_scene::UsdGeometry> geometries, graph::SceneGraph& graph,
                 diagnostic::ConverterDiagnostics& diagnostics);

/// The collision block that governs the geometry, or none.
std::optional<tarquen_usd_scene::UsdPhysicsCollision> effective_collision(
    const tarquen_usd_scene::UsdGeometry& geometry, const std::optional<std::string>& ancestor,
    const graph::SceneGraph& graph);
tsd::multibody::geom::PhysicsMaterial physics_material(const graph::SceneGraph& graph,
                                                       const tarquen_usd_scene::UsdGeometry& geometry, bool colliding);
std::optional<std::string> visual_material_key(const graph::SceneGraph& graph,
                                               const std::optional<std::string>& material_path);
/// The shortest-arc rotation taking +Z onto `axis`.
Eigen::Quaternionf axis_rotation(const Eigen::Vector3f& axis);

/// How one prim collides: whether, with which approximation and margin.
struct Collision {
    bool colliding = false;
    std::optional<tarquen_usd_scene::UsdCollisionApproximation> approximation;
    float margin = 0.0f;
};

/// A triangulated mesh with each face's range of triangles.
struct FacedMesh {
    tsd::assets::MeshData data;
    std::vector<std::pair<std::size_t, std::size_t>> faces;
};

tsd::multibody::geom::Geometry build_primitive_geom(const tarquen_usd_scene::UsdGeometry& geometry,
                                                   const Collision& collision, const graph::SceneGraph& graph,
                                                   const util::Transform& pose,
                                                   tsd::multibody::geom::ShapeType shape,
                                                   const std::array<float, 3>& size,
                                                   const Eigen::Quaternionf& axis_rotation);
tsd::multibody::geom::Geometry mesh_geom(const tarquen_usd_scene::UsdGeometry& geometry, const graph::SceneGraph& graph,
                                         const util::Transform& pose, std::string name, std::string mesh_asset,
                                         std::optional<std::string> material, bool visible, bool colliding,
                                         float margin);
/// The faces `faces` of `mesh` as a mesh of their own, vertices renumbered
/// in order of first use.
tsd::assets::MeshData submesh_data(const FacedMesh& mesh, const std::string& name,
                                   const std::vector<std::size_t>& faces, std::string_view mesh_path);
void add_mesh_asset(tsd::AssetSpecs& assets, const std::string& name, tsd::assets::MeshData data,
                    tsd::assets::MeshCollisionCookPolicy cooking = tsd::assets::MeshCollisionCookPolicy::Default);
/// Fan triangulation of the face table; none when points, counts or indices are absent.
std::optional<FacedMesh> triangulate(const tarquen_usd_scene::geometry_kind::Mesh& mesh, std::string_view mesh_path);
/// The geometries of one Mesh prim, appended to `out`; mesh assets go to the graph.
void build_mesh_geoms(const UsdSceneSource& stage, const tarquen_usd_scene::UsdGeometry& geometry,
                      const std::optional<std::string>& ancestor, const Collision& collision, graph::SceneGraph& graph,
                      std::vector<tsd::multibody::geom::Geometry>& out);

}  // namespace usd2tsd::geom
