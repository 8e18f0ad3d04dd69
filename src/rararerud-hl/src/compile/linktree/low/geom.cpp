/*
 * Turns one merged geometry into a physics material and zero or more colliders in the scene being
 * built, then records which colliders came from it. Primitive shapes are made straight from the
 * size vector, while meshes and SDFs are resolved to the ids of already cooked artifacts and can
 * give several colliders that share one pose, material and mask. The geometry's pose must already
 * be relative to the owner passed in, because nothing here converts between link frames. Missing
 * assets end in a panic.
 */
#include "rararerud_hl/compile/linktree/low/link.hpp"

#include <rararerud_mesh_cooking/pipeline/key.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <type_traits>

namespace rararerud_hl::compile::linktree::low::link {

namespace {

namespace collider = rararerud_core::model::collider;
namespace artifact = rararerud_mesh_cooking::pipeline::artifact;
namespace key = rararerud_mesh_cooking::pipeline::key;
using tarquen_scene_descriptor::multibody::geom::Geometry;
using tarquen_scene_descriptor::multibody::geom::ShapeType;

// Starts as the geometry's own pose; for meshes and SDFs the frame of the source asset is composed
// onto it.
struct ColliderPose {
    Eigen::Quaternionf rotation;
    Eigen::Vector3f translation;
};

// The runtime ids a cooked mesh use was turned into: hull ids, or octree ids for an SDF.
std::vector<std::uint64_t> cooked_ids(const artifact::PreparedCollisionArtifacts& artifacts, const Geometry& geometry,
                                      bool is_sdf) {
    // Scale, mesh and the SDF flag together form the key, so one mesh used at two scales, or both
    // as hulls and as an SDF, has a separate entry for each use.
    const key::MeshUsageKey usage{key::mesh_scale_key(geometry.mesh_scale), *geometry.mesh, is_sdf};
    const auto found = artifacts.name_instance_ids.find(usage);
    if (found == artifacts.name_instance_ids.end()) {
        if (is_sdf) vorrik_utils::panic("missing cooked SDF octree ids for sdf geom {}", *geometry.mesh);
        vorrik_utils::panic("missing cooked convex hull ids for mesh geom {}", *geometry.mesh);
    }
    std::vector<std::uint64_t> ids;
    for (const std::size_t instance : found->second) {
        std::visit(
            [&](const auto& cooked) {
                using T = std::decay_t<decltype(cooked)>;
                // A decomposition holds a half-open range of hull ids: start 4 and end 7 give 4, 5
                // and 6, and equal bounds give none.
                if constexpr (std::is_same_v<T, artifact::ConvexDecompositionInstance>) {
                    for (std::size_t h = cooked.start; h < cooked.end; ++h) ids.push_back(h);
                } else if constexpr (std::is_same_v<T, artifact::SdfInstance>) {
                    ids.push_back(cooked.octree);
                } else {
                    ids.push_back(cooked.hull);
                }
            },
            vorrik_utils::check::at(artifacts.instances, instance));
    }
    return ids;
}

}  // namespace

void LowGeomBuilder::add_geom(const merge::GeomMergeResult& entry, collider::ColliderParent owner) {
    const Geometry& geometry = entry.geometry;
    const auto& material = geometry.physics_material;
    // Added before the mask is tested, so that a geometry without colliders still has a material
    // index to put in its map.
    const std::uint64_t m = scene.add_phys_material(
        collider::PhysMaterial{material.contact_model, material.force_mix, material.friction, material.condim});
    // The collider count before anything is added marks the start of this geometry's range. With
    // 10 colliders present and three hulls added, the map holds start 10 and count 3.
    const std::uint64_t c0 = scene.scene().colliders.size();
    const auto& mask = geometry.collision_mask;
    // With both masks zero the geometry can touch nothing and gets no collider. The asset lookups
    // below are then skipped too, so a missing mesh or height field is not reported for it.
    if (mask.collide_group != 0 || mask.collide_with != 0) {
        ColliderPose pose{geometry.orientation, geometry.position};
        std::vector<collider::Shape> shapes;
        const auto& s = geometry.size;
        switch (geometry.shape) {
            case ShapeType::Sphere:
                shapes.push_back({collider::Shape::Sphere{s[0]}});
                break;
            case ShapeType::Capsule:
                // The size components go in swapped, s[1] before s[0], here and for the cylinder:
                // a size of (0.1, 0.5) becomes Capsule{0.5, 0.1}.
                shapes.push_back({collider::Shape::Capsule{s[1], s[0]}});
                break;
            case ShapeType::Cylinder:
                shapes.push_back({collider::Shape::Cylinder{s[1], s[0]}});
                break;
            case ShapeType::Box:
                shapes.push_back({collider::Shape::Cuboid{Eigen::Vector3f(s[0], s[1], s[2])}});
                break;
            case ShapeType::Ellipsoid:
                shapes.push_back({collider::Shape::Ellipsoid{Eigen::Vector3f(s[0], s[1], s[2])}});
                break;
            case ShapeType::Plane:
            case ShapeType::InfinitePlane:
                // Both plane types end up infinite, and the size is not used.
                shapes.push_back({collider::Shape::InfinitePlane{}});
                break;
            case ShapeType::HField: {
                if (!geometry.hfield) vorrik_utils::panic("hfield path is not specified");
                const auto id = hfields.position_of(*geometry.hfield);
                if (!id) vorrik_utils::panic("hfield not found in tsd assets: {}", *geometry.hfield);
                shapes.push_back({collider::Shape::HField{*id}});
                break;
            }
            case ShapeType::Mesh:
            case ShapeType::Sdf: {
                if (!geometry.mesh) vorrik_utils::panic("mesh path is not specified");
                const auto* source = meshes.find_source(*geometry.mesh);
                if (!source) vorrik_utils::panic("mesh not found in tsd assets: {}", *geometry.mesh);
                const asset::MeshFrame frame = asset::mesh_frame_in_geometry(source->transform);
                pose.rotation = geometry.orientation * frame.rotation;
                // The frame offset is given in the geometry's axes, so it is rotated before it is
                // added. With a position of (1, 0, 0), a quarter turn about z and an offset of (1,
                // 0, 0), the result is (1, 1, 0).
                pose.translation = geometry.position + geometry.orientation * frame.translation;
                const bool is_sdf = geometry.shape == ShapeType::Sdf;
                for (const std::uint64_t id : cooked_ids(artifacts, geometry, is_sdf)) {
                    if (is_sdf) {
                        shapes.push_back({collider::Shape::Sdf{id}});
                    } else {
                        shapes.push_back({collider::Shape::ConvexHull{id}});
                    }
                }
                break;
            }
        }
        for (collider::Shape& shape : shapes) {
            scene.add_collider(collider::Collider{owner, std::move(shape), m, {mask.collide_group, mask.collide_with},
                                                  pose.rotation, pose.translation,
                                                  static_cast<std::int32_t>(geometry.priority), geometry.margin,
                                                  geometry.gap});
        }
    }
    // Stored under the geometry's index in the model and not in visiting order, since merging
    // moves geometries between links. A masked-out geometry gets a count of zero.
    vorrik_utils::check::at(geom_low_maps, entry.apparent_index) =
        model::apparent::GeomLowMap{true, c0, scene.scene().colliders.size() - c0, m};
}

}  // namespace rararerud_hl::compile::linktree::low::link
