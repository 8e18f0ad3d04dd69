/*
 * Turns one USD mesh into geometries and mesh assets for the scene graph. build_mesh_geoms drives
 * the work: triangulate checks the source lists and produces a triangle list plus, for every
 * source face, the range of triangles it became. Those ranges let submesh_data cut out the faces
 * of a GeomSubset later without redoing the fan. Collision takes one of two paths, a sphere or box
 * computed from the points or a colliding mesh geometry, and mesh data reaches the graph through
 * add_mesh_asset. Bad input ends in an error, while a mesh lacking one of its basic lists yields
 * nothing.
 */
#include "usd2tsd/error.hpp"
#include "usd2tsd/geom.hpp"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace usd2tsd::geom {

namespace tus = tarquen_usd_scene;
using tsd::assets::MeshCollisionCookPolicy;
using tsd::assets::MeshData;
using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;
using Approximation = tus::UsdCollisionApproximation;

namespace {

// Used here for the wording of error messages. The default branch answers for Sdf and for any
// value without a case of its own.
std::string_view token(Approximation approximation) {
    switch (approximation) {
    case Approximation::None:
        return "none";
    case Approximation::ConvexHull:
        return "convexHull";
    case Approximation::ConvexDecomposition:
        return "convexDecomposition";
    case Approximation::BoundingSphere:
        return "boundingSphere";
    case Approximation::BoundingCube:
        return "boundingCube";
    case Approximation::MeshSimplification:
        return "meshSimplification";
    default:
        return "sdf";
    }
}

// validate() yields a message on failure and an empty result on success, so a problem found by the
// asset library surfaces as a ConvertError like the other conversion errors.
void validated(const MeshData& data) {
    if (auto failure = data.validate()) throw ConvertError(*failure);
}

/// The sphere or box around the points, as one colliding geometry.
Geometry bounding_collider(const tus::UsdGeometry& geometry, const std::vector<Eigen::Vector3f>& points,
                           Approximation approximation, const Collision& collision, const graph::SceneGraph& graph,
                           const util::Transform& pose) {
    // points.front() below needs at least one point, so an empty list has to stop here.
    if (points.empty())
        fail("mesh collision approximation {} requires non-empty points on {}", token(approximation), geometry.path);
    // Starting from the first point rather than zero keeps the origin out of the bounds when the
    // mesh lies away from it.
    Eigen::Vector3f low = points.front(), high = points.front();
    for (const auto& p : points) {
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    // Points from (-1,-2,0) to (3,2,4) give the centre (1,0,2) and, before scaling, the half
    // extents (2,2,2).
    const Eigen::Vector3f centre = (low + high) / 2.0f;
    // With scale (2,1,1) the half extents (2,2,2) become (4,2,2). The absolute value keeps them
    // positive under a mirroring scale, and the 1e-6 floor keeps a flat mesh from giving a box
    // with a zero side.
    const Eigen::Vector3f half =
        ((high - low).cwiseAbs() / 2.0f).cwiseProduct(pose.scale.cwiseAbs()).cwiseMax(Eigen::Vector3f::Constant(1e-6f));
    Geometry out;
    out.name = geometry.path + "#collider";
    if (approximation == Approximation::BoundingSphere) {
        out.shape = ShapeType::Sphere;
        // The radius is half the diagonal of the scaled box, so the sphere encloses that box and
        // with it every point. Half extents (4,2,2) give sqrt(24), about 4.9. It is not the
        // tightest sphere possible.
        out.size = {half.norm(), 0.0f, 0.0f};
    } else {
        out.shape = ShapeType::Box;
        // Box sizes are half extents, not full side lengths.
        out.size = {half.x(), half.y(), half.z()};
    }
    // The signed scale is applied here, unlike in the extents, so a mirrored mesh has its collider
    // on the mirrored side. Scale comes first, then rotation, then translation; the centre (1,0,2)
    // under scale (2,1,1) is rotated as (2,0,2).
    out.position = pose.translation + pose.rotation * centre.cwiseProduct(pose.scale);
    out.orientation = pose.rotation;
    // The same group that mesh_geom gives to geometries that are not visible.
    out.visual.group = 3;
    out.collision_mask = {0xFFFFFFFFu, 0xFFFFFFFFu};
    out.physics_material = physics_material(graph, geometry, true);
    out.margin = collision.margin;
    return out;
}

}  // namespace

// Fans every polygon around its first corner. The result keeps one entry in faces per source face,
// holding a half-open range into the triangle list, because subsets refer to faces by their source
// position. Returns nullopt when points, counts or indices are absent, which build_mesh_geoms
// treats as nothing to emit.
std::optional<FacedMesh> triangulate(const tus::geometry_kind::Mesh& mesh, std::string_view mesh_path) {
    if (!mesh.points || !mesh.face_vertex_counts || !mesh.face_vertex_indices) return std::nullopt;
    const auto& points = *mesh.points;
    // Done before anything is derived from the points, since a NaN would slip through the min and
    // max of the bounds and spoil them unnoticed.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (const float value : points[i])
            if (!std::isfinite(value)) fail("mesh {} has a non-finite point at index {}", mesh_path, i);
    const auto& indices = *mesh.face_vertex_indices;
    FacedMesh out;
    std::vector<tsd::assets::Triangle> triangles;
    // Reads one corner index and rejects negative values. Indices stay signed 64-bit until their
    // range is checked, so narrowing to 32 bits cannot turn a bad index into a plausible one.
    const auto vertex = [&](std::size_t at) {
        const std::int64_t index = indices[at];
        if (index < 0) util::invalid_mesh_index(mesh_path);
        return index;
    };
    // Position in the index list of the current face's first corner. It advances by the full
    // corner count even for faces that give no triangle, or every later face would read the wrong
    // corners.
    std::size_t offset = 0;
    std::vector<std::array<std::int64_t, 3>> fan;
    for (const std::int64_t count : *mesh.face_vertex_counts) {
        if (count < 0) fail("negative faceVertexCounts value on mesh {}", mesh_path);
        const auto n = static_cast<std::size_t>(count);
        if (n < 3) {
            // A face with fewer than three corners has no area and gets an empty range. Leaving it
            // out would shift the numbers of the faces after it. Counts 4, 2, 3 give the ranges
            // (0,2), (2,2), (2,3).
            out.faces.emplace_back(fan.size(), fan.size());
            offset += n;
            continue;
        }
        // Guards all the reads of the fan below, whose highest position is offset + n - 1.
        if (offset + n > indices.size()) fail("faceVertexCounts exceeds faceVertexIndices on mesh {}", mesh_path);
        const std::size_t first = fan.size();
        // A face with five corners runs k = 0, 1, 2 and gives the corners (0,1,2), (0,2,3),
        // (0,3,4): n - 2 triangles in the winding order of the source. The condition is written as
        // k + 2 < n to avoid unsigned subtraction.
        for (std::size_t k = 0; k + 2 < n; ++k)
            fan.push_back({vertex(offset), vertex(offset + k + 1), vertex(offset + k + 2)});
        out.faces.emplace_back(first, fan.size());
        offset += n;
    }
    // The mesh cooker trusts the indices, so every one is checked here.
    triangles.reserve(fan.size());
    for (const auto& triangle : fan) {
        for (const std::int64_t index : triangle)
            if (static_cast<std::uint64_t>(index) >= points.size())
                fail("mesh vertex index {} is out of range for mesh {}", index, mesh_path);
        triangles.push_back({static_cast<std::uint32_t>(triangle[0]), static_cast<std::uint32_t>(triangle[1]),
                             static_cast<std::uint32_t>(triangle[2])});
    }
    out.data.vertices.reserve(points.size());
    for (const auto& p : points) out.data.vertices.emplace_back(p[0], p[1], p[2]);
    out.data.triangles = std::move(triangles);
    // Texture coordinates are taken only when there is exactly one per point. With any other count
    // texcoord stays unset, because the vertices here are shared between faces and have room for
    // one value each.
    if (mesh.st && mesh.st->size() == points.size()) {
        std::vector<Eigen::Vector2f> texcoord;
        texcoord.reserve(points.size());
        for (const auto& uv : *mesh.st) texcoord.emplace_back(uv[0], uv[1]);
        out.data.texcoord = std::move(texcoord);
    }
    out.data.name = std::string(mesh_path);
    validated(out.data);
    return out;
}

// Builds a standalone mesh from the listed faces, with just the vertices they use, renumbered in
// order of first use. Triangles (5,2,9) and (5,9,7) give kept = [5,2,9,7] and the new triangles
// (0,1,2) and (0,2,3). The source mesh is left unchanged, so it can be cut repeatedly.
MeshData submesh_data(const FacedMesh& mesh, const std::string& name, const std::vector<std::size_t>& faces,
                      std::string_view mesh_path) {
    const MeshData& source = mesh.data;
    if (!source.triangles) fail("mesh {} has no triangles", mesh_path);
    // Maps a source vertex index to its new one, while kept holds the reverse. The two grow
    // together, so the size of kept is always the next free index.
    std::unordered_map<std::uint32_t, std::uint32_t> renumbered;
    std::vector<std::uint32_t> kept;
    std::vector<tsd::assets::Triangle> triangles;
    for (const std::size_t face : faces) {
        if (face >= mesh.faces.size()) fail("GeomSubset face index {} is out of range for mesh {}", face, mesh_path);
        const auto [first, end] = mesh.faces[face];
        // Faces that produced no triangle have first == end and add nothing.
        for (std::size_t t = first; t < end; ++t) {
            tsd::assets::Triangle out{};
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t index = (*source.triangles)[t][k];
                auto found = renumbered.find(index);
                if (found == renumbered.end()) {
                    if (index >= source.vertices.size())
                        fail("mesh vertex index {} is out of range for mesh {}", index, mesh_path);
                    // Checked before the cast below, which would otherwise wrap and make two
                    // vertices share one number.
                    if (kept.size() >= std::numeric_limits<std::uint32_t>::max())
                        fail("submesh {} has too many vertices for u32 indices", name);
                    found = renumbered.emplace(index, static_cast<std::uint32_t>(kept.size())).first;
                    kept.push_back(index);
                }
                out[k] = found->second;
            }
            triangles.push_back(out);
        }
    }
    MeshData out;
    out.name = name;
    out.vertices.reserve(kept.size());
    for (const std::uint32_t index : kept) out.vertices.push_back(source.vertices[index]);
    // Copies one optional per-vertex list in the order of kept, so that entry i of each list still
    // belongs to vertex i. The result takes its container type from the argument, which lets one
    // lambda serve texcoord, normal and tangents.
    const auto pick = [&](const auto& values) {
        std::remove_cvref_t<decltype(*values)> picked;
        picked.reserve(kept.size());
        // A list shorter than the vertices fails validation below, so indices past it are skipped.
        for (const std::uint32_t index : kept)
            if (index < values->size()) picked.push_back((*values)[index]);
        return picked;
    };
    if (source.texcoord) out.texcoord = pick(source.texcoord);
    if (source.normal) out.normal = pick(source.normal);
    if (source.tangents) out.tangents = pick(source.tangents);
    out.triangles = std::move(triangles);
    validated(out);
    return out;
}

// Takes over the mesh data as an in-memory buffer and registers it under the name. A name already
// in use becomes a ConvertError; other exceptions pass through unchanged.
void add_mesh_asset(tsd::AssetSpecs& assets, const std::string& name, MeshData data, MeshCollisionCookPolicy cooking) {
    tsd::assets::MeshAsset asset;
    asset.source.value = tsd::assets::MeshSource::Buffer{std::move(data)};
    asset.collision_cooking = cooking;
    try {
        assets.add_mesh(name, std::move(asset));
    } catch (const tsd::assets::DuplicateMeshError& failure) {
        throw ConvertError(failure.what());
    }
}

// Makes a geometry that refers to a mesh asset by name. The scale travels in mesh_scale instead of
// being applied to the vertices, so the asset keeps its source coordinates. Without collision, the
// mask and the margin are both zero.
Geometry mesh_geom(const tus::UsdGeometry& geometry, const graph::SceneGraph& graph, const util::Transform& pose,
                   std::string name, std::string mesh_asset, std::optional<std::string> material, bool visible,
                   bool colliding, float margin) {
    Geometry out;
    out.name = std::move(name);
    out.shape = ShapeType::Mesh;
    out.position = pose.translation;
    out.orientation = pose.rotation;
    out.mesh = std::move(mesh_asset);
    out.mesh_scale = pose.scale;
    out.visual.material = std::move(material);
    out.visual.group = visible ? 0 : 3;
    const std::uint32_t mask = colliding ? 0xFFFFFFFFu : 0u;
    out.collision_mask = {mask, mask};
    out.physics_material = physics_material(graph, geometry, colliding);
    out.margin = colliding ? margin : 0.0f;
    return out;
}

// Emits the geometries of one mesh. Without subsets there is a single mesh geometry, which may
// also collide. With subsets, every piece is visual only and collision moves to one separate
// collider for the whole mesh, so cutting a mesh up by material does not change how it collides.
void build_mesh_geoms(const UsdSceneSource& stage, const tus::UsdGeometry& geometry,
                      const std::optional<std::string>& ancestor, const Collision& collision, graph::SceneGraph& graph,
                      std::vector<Geometry>& out) {
    const auto& mesh = std::get<tus::geometry_kind::Mesh>(geometry.kind);
    const std::string& path = geometry.path;
    const auto approximation = collision.approximation;
    // Refused only for a mesh that collides. On a purely visual mesh the approximation has no
    // effect and is ignored.
    if (collision.colliding && approximation &&
        (*approximation == Approximation::MeshSimplification || *approximation == Approximation::Sdf))
        fail("unsupported mesh collision approximation {} on {}", token(*approximation), path);
    std::optional<FacedMesh> faced = triangulate(mesh, path);
    if (!faced) return;

    std::vector<const tus::UsdGeomSubset*> subsets;
    // One flag per source face, including those that gave no triangle. It serves to detect
    // overlaps and then to find the faces that no subset claims.
    std::vector<bool> used(faced->faces.size(), false);
    for (const auto& subset : mesh.subsets) {
        // An empty subset is dropped, so a mesh with nothing but empty subsets takes the simple
        // path below.
        if (subset.indices.empty()) continue;
        subsets.push_back(&subset);
        for (const std::uint64_t face : subset.indices) {
            if (face >= used.size()) fail("GeomSubset face index {} is out of range for mesh {}", face, path);
            // This also catches a face listed twice within the same subset.
            if (used[face]) fail("overlapping GeomSubset face index {} on mesh {}", face, path);
            used[face] = true;
        }
    }
    std::vector<std::size_t> remaining;
    for (std::size_t face = 0; face < used.size(); ++face)
        if (!used[face]) remaining.push_back(face);

    const util::Transform pose = util::relative_transform(stage, path, ancestor);
    std::optional<Geometry> bounding;
    if (collision.colliding && approximation &&
        (*approximation == Approximation::BoundingSphere || *approximation == Approximation::BoundingCube))
        bounding = bounding_collider(geometry, faced->data.vertices, *approximation, collision, graph, pose);
    // An invisible mesh needs no mesh asset once a sphere or box handles its collision.
    if (bounding && !geometry.visible) {
        out.push_back(std::move(*bounding));
        return;
    }
    // A bounding shape replaces mesh collision, so the two are never both active for one mesh.
    const bool mesh_collides = collision.colliding && !bounding;
    // An unset optional compares unequal to any value, so no approximation, None and ConvexHull
    // all end up with the Default policy.
    const auto cooking = mesh_collides && approximation == Approximation::ConvexDecomposition
                             ? MeshCollisionCookPolicy::ConvexDecomposition
                             : MeshCollisionCookPolicy::Default;
    const std::optional<std::string> material =
        visual_material_key(graph, geometry.material_binding ? geometry.material_binding->material_path : std::nullopt);

    if (subsets.empty()) {
        const std::string asset = ".#" + path;
        faced->data.name = asset;
        // Moves the vertex data out of faced. That is fine on this path because it returns without
        // cutting submeshes.
        add_mesh_asset(graph.assets, asset, std::move(faced->data), cooking);
        out.push_back(mesh_geom(geometry, graph, pose, path, asset, material, geometry.visible, mesh_collides,
                                collision.margin));
        if (bounding) out.push_back(std::move(*bounding));
        return;
    }
    if (bounding) out.push_back(std::move(*bounding));
    if (mesh_collides) {
        const std::string asset = path + "#collider";
        // A copy rather than a move, since submesh_data still reads the full mesh for the pieces
        // below.
        MeshData copy = faced->data;
        copy.name = asset;
        add_mesh_asset(graph.assets, asset, std::move(copy), cooking);
        // The collider is invisible and has no material. Its name matches the one
        // bounding_collider uses, but they cannot clash because mesh_collides is false when a
        // bounding shape exists.
        out.push_back(mesh_geom(geometry, graph, pose, asset, asset, std::nullopt, false, true, collision.margin));
    }
    for (const tus::UsdGeomSubset* subset : subsets) {
        const std::string asset = ".#" + subset->path;
        const std::vector<std::size_t> faces(subset->indices.begin(), subset->indices.end());
        add_mesh_asset(graph.assets, asset, submesh_data(*faced, asset, faces, path));
        out.push_back(mesh_geom(geometry, graph, pose, subset->path, asset,
                                visual_material_key(graph, subset->material_binding
                                                               ? subset->material_binding->material_path
                                                               : std::nullopt),
                                geometry.visible, false, 0.0f));
    }
    // Faces outside every subset form one last piece that carries the mesh's own path and
    // material. When the subsets cover all faces, no geometry is emitted under the plain path.
    if (!remaining.empty()) {
        const std::string asset = ".#" + path;
        add_mesh_asset(graph.assets, asset, submesh_data(*faced, asset, remaining, path));
        out.push_back(mesh_geom(geometry, graph, pose, path, asset, material, geometry.visible, false, 0.0f));
    }
}

}  // namespace usd2tsd::geom
