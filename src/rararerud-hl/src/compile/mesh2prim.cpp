/*
 * Replaces the mesh on sphere, capsule, cylinder, box and ellipsoid geometries with a size fitted
 * to the mesh's bounding box. The entry point walks the hierarchy's own geoms and then the link
 * colliders of each body; a geometry with no mesh or another shape passes through untouched. For
 * the others, the bounds of all canonical meshes of the source are scaled and joined, and half of
 * that box gives the size. Geometries are edited in place and lose their mesh, so a second run
 * would skip them.
 */
#include "rararerud_hl/compile/mesh2prim.hpp"

#include <phys_geom/aabb3.hpp>
#include <tarquen_scene_descriptor/record_form.hpp>
#include <vorrik_utils/check.hpp>

#include <cmath>

namespace rararerud_hl::compile::mesh2prim {

namespace {

namespace tsd = tarquen_scene_descriptor;
using error::CompileError;
using phys_geom::aabb3::Aabb3;
using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;

bool fits_primitive(const Geometry& geometry) {
    switch (geometry.shape) {
        case ShapeType::Sphere:
        case ShapeType::Capsule:
        case ShapeType::Cylinder:
        case ShapeType::Box:
        case ShapeType::Ellipsoid: return geometry.mesh.has_value();
        default: return false;
    }
}

// A missing scale counts as one: (2, 1, 1) with nothing stays (2, 1, 1). Two missing scales give
// none, and the bounds are then used as they are.
std::optional<Eigen::Vector3f> product(const std::optional<Eigen::Vector3f>& a, const std::optional<Eigen::Vector3f>& b) {
    if (a && b) return a->cwiseProduct(*b);
    return a ? a : b;
}

// Ignores a NaN operand.
float max_of(float a, float b) { return std::fmax(a, b); }

std::array<float, 3> fitted_size(ShapeType shape, const Eigen::Vector3f& h) {
    switch (shape) {
        case ShapeType::Sphere: return {max_of(max_of(h.x(), h.y()), h.z()), 0.0f, 0.0f};
        // The half extents are read with z as the long axis. For h = (1, 2, 3) the radius is 2 and
        // the half length 3 - 2 = 1; when h.z is below the radius the length is held at 0 rather
        // than going negative.
        case ShapeType::Capsule: {
            const float r = max_of(h.x(), h.y());
            return {r, max_of(h.z() - r, 0.0f), 0.0f};
        }
        case ShapeType::Cylinder: return {max_of(h.x(), h.y()), h.z(), 0.0f};
        case ShapeType::Box:
        case ShapeType::Ellipsoid: return {h.x(), h.y(), h.z()};
        default: break;
    }
    const auto names = tsd::enum_form<ShapeType>().variants;
    throw CompileError(CompileError::UnsupportedPrimitive{std::string(names[static_cast<std::size_t>(shape)])});
}

void fit(Geometry& geometry, const asset::MeshModelSet& meshes) {
    const auto* source = meshes.find_source(*geometry.mesh);
    if (source == nullptr) throw CompileError(CompileError::MeshNotFound{*geometry.mesh});
    const auto& transform = source->transform;
    const std::optional<Eigen::Vector3f> scale = product(transform.scale, geometry.mesh_scale);
    // Cleared only now, because the source lookup and the combined scale above still read both
    // fields.
    geometry.mesh.reset();
    geometry.mesh_scale.reset();
    const asset::MeshFrame frame = asset::mesh_frame_in_geometry(transform);
    if (source->canonical_ids.empty()) throw CompileError(CompileError::EmptyMesh{"unknown mesh"});

    std::optional<Aabb3> fitted;
    for (std::size_t id : source->canonical_ids) {
        const Aabb3& local = vorrik_utils::check::at(meshes.meshes.meshes, id).bounds;
        const Aabb3 box = scale ? local.transform_trs(std::nullopt, std::nullopt, scale) : local;
        // The first mesh seeds the box, so a mesh lying away from the origin is not stretched to
        // include it.
        fitted = fitted ? Aabb3{fitted->min.cwiseMin(box.min), fitted->max.cwiseMax(box.max)} : box;
    }
    const Eigen::Vector3f half = (fitted->max - fitted->min) * 0.5f;
    const Eigen::Vector3f center = (fitted->min + fitted->max) * 0.5f;
    geometry.size = fitted_size(geometry.shape, half);
    // The box is centred in the mesh frame; the primitive keeps the mesh's axes.
    geometry.position += geometry.orientation * (frame.rotation * center + frame.translation);
    // Must come after the position update, which needs the orientation as it was before the mesh's
    // rotation is added.
    geometry.orientation = geometry.orientation * frame.rotation;
}

void fit_all(std::vector<Geometry>& geometries, const asset::MeshModelSet& meshes) {
    for (Geometry& geometry : geometries) {
        if (fits_primitive(geometry)) fit(geometry, meshes);
    }
}

}  // namespace

void obtain_primitive_geom_from_mesh(tsd::multibody::Hierarchy& hierarchy, const asset::MeshModelSet& meshes) {
    fit_all(hierarchy.geoms, meshes);
    for (auto& body : hierarchy.bodies) {
        for (std::vector<Geometry>* geometries : body.link.iter_link_colliders_mut()) fit_all(*geometries, meshes);
    }
}

}  // namespace rararerud_hl::compile::mesh2prim
