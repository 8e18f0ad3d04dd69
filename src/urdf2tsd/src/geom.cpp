/*
 * Converts the shapes and materials of URDF links into descriptor geometries and fills the shared
 * asset catalog on the way. Each collision or visual element becomes one geometry, which refers to
 * its mesh and material by catalog key, and materials refer to textures the same way. Renaming
 * repeated geometries is a separate step over finished bodies, because a repeat can only be seen
 * once the geometries of the whole robot are in place.
 */
#include "geom.hpp"

#include "narrow.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_math/ext/unit_quat.hpp>
#include <tarquen_scene_descriptor/visual/file_texture.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <set>

namespace urdf2tsd::compile::geom {
namespace {

using tsd::multibody::geom::Geometry;
using tsd::multibody::geom::ShapeType;

constexpr std::string_view kGeomTarget = "urdf2tsd::convert::geom";

// The range is tested after narrowing, so 1.00000001 rounds to 1 and passes. The negated condition
// also catches NaN, for which both comparisons are false.
std::array<float, 4> checked_color(const std::array<double, 4>& rgba, std::string_view material) {
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = narrow_f32(rgba[i]);
    for (const float component : out) {
        if (!(component >= 0.0f && component <= 1.0f)) {
            throw common_compiler::LoadError::compile(fmt::format(
                "URDF material `{}` has colour {} with a component outside 0..1", material,
                vorrik_utils::format::list(out, [](float v) { return vorrik_utils::format::debug_f32(v); })));
        }
    }
    return out;
}

/// Inserts the material (and its texture) under `name`, replacing entries
/// of the same keys.
void insert_material(const urdf::Material& source, const std::string& name, tsd::assets::AssetSpecs& assets) {
    tsd::visual::Material material;
    material.name = name;
    // A material without a colour becomes opaque mid-grey. The colour check comes before any
    // insertion, so a refused material leaves no texture behind in the catalog.
    material.color.rgba = source.color ? checked_color(*source.color, name) : std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f};
    if (source.texture) {
        // The texture's file name doubles as its key, so materials using the same image share one
        // entry.
        assets.textures.insert_or_assign(*source.texture, tsd::visual::file_texture(*source.texture, *source.texture, true));
        material.texture_name = *source.texture;
    }
    assets.materials.insert_or_assign(name, std::move(material));
}

// URDF gives full dimensions while `size` takes halves: a 0.2 × 0.4 × 0.6 box becomes {0.1, 0.2,
// 0.3}, and a cylinder or capsule of length 1 gets 0.5 in the second slot. Radii are kept as they
// are, and unused slots are 0.
void set_shape(const urdf::Geometry& shape, Geometry& out, tsd::assets::AssetSpecs& assets) {
    std::visit(vorrik_utils::Overloaded{
                   [&](const urdf::Box& box) {
                       out.shape = ShapeType::Box;
                       const Eigen::Vector3f half = narrow(box.size / 2.0);
                       out.size = {half.x(), half.y(), half.z()};
                   },
                   [&](const urdf::Cylinder& c) {
                       out.shape = ShapeType::Cylinder;
                       out.size = {narrow_f32(c.radius), narrow_f32(c.length / 2.0), 0.0f};
                   },
                   [&](const urdf::Capsule& c) {
                       out.shape = ShapeType::Capsule;
                       out.size = {narrow_f32(c.radius), narrow_f32(c.length / 2.0), 0.0f};
                   },
                   [&](const urdf::Sphere& s) {
                       out.shape = ShapeType::Sphere;
                       out.size = {narrow_f32(s.radius), 0.0f, 0.0f};
                   },
                   [&](const urdf::Mesh& mesh) {
                       out.shape = ShapeType::Mesh;
                       out.mesh = mesh.filename;
                       // The scale belongs to the geometry, not the asset, so one mesh file used
                       // at several sizes needs a single catalog entry, added on first use.
                       if (mesh.scale) out.mesh_scale = narrow(*mesh.scale);
                       if (!assets.meshes.contains(mesh.filename)) {
                           tsd::assets::MeshAsset asset;
                           asset.source = tsd::assets::MeshSource{tsd::assets::MeshSource::Path{mesh.filename, {}}};
                           assets.add_mesh(mesh.filename, std::move(asset));
                       }
                   },
               },
               shape);
}

Geometry base_geometry(const std::optional<std::string>& name, const urdf::Pose& origin, const urdf::Geometry& shape,
                       tsd::assets::AssetSpecs& assets) {
    Geometry out;
    out.name = name;
    out.position = narrow(origin.xyz);
    out.orientation = rotation_from_rpy(origin.rpy);
    set_shape(shape, out, assets);
    return out;
}

/// The material name a visual refers to; an existing entry of that name is
/// reused as it stands.
std::string visual_material(const urdf::Material& material, std::string_view link, std::size_t index, tsd::assets::AssetSpecs& assets) {
    // An unnamed material is named after its link and the visual's index from 0: the second visual
    // of `arm` gets `arm_material_1`. For a name already in the catalog, this visual's own colour
    // and texture are ignored and its colour goes unchecked.
    std::string name = material.name.empty() ? fmt::format("{}_material_{}", link, index) : material.name;
    if (!assets.materials.contains(name)) insert_material(material, name, assets);
    return name;
}

}  // namespace

Eigen::Quaternionf rotation_from_rpy(const Eigen::Vector3d& rpy) {
    // The angles are passed in the order of the axes in `Zyx`, the reverse of how `rpy` stores
    // them.
    return tarquen_math::ext::from_euler(tarquen_math::ext::EulerOrder::Zyx, narrow_f32(rpy.z()),
                                         narrow_f32(rpy.y()), narrow_f32(rpy.x()));
}

void add_robot_materials(const urdf::Robot& robot, tsd::assets::AssetSpecs& assets) {
    for (const urdf::Material& material : robot.materials) insert_material(material, material.name, assets);
}

void compile_link_geoms(const urdf::Link& link, tsd::assets::AssetSpecs& assets, std::vector<Geometry>& out) {
    for (const urdf::Collision& collision : link.collisions) {
        Geometry geometry = base_geometry(collision.name, collision.origin, collision.geometry, assets);
        // Mask and group tell the two kinds apart in the shared output: {1, 1} and group 3 for
        // collisions, {0, 0} and group 2 for visuals. Only visuals receive a material.
        geometry.collision_mask = {1, 1};
        geometry.visual.group = 3;
        out.push_back(std::move(geometry));
    }
    for (std::size_t i = 0; i < link.visuals.size(); ++i) {
        const urdf::Visual& visual = link.visuals[i];
        std::optional<std::string> material;
        if (visual.material) material = visual_material(*visual.material, link.name, i, assets);
        Geometry geometry = base_geometry(visual.name, visual.origin, visual.geometry, assets);
        geometry.collision_mask = {0, 0};
        geometry.visual.group = 2;
        geometry.visual.material = std::move(material);
        out.push_back(std::move(geometry));
    }
}

// Works in two passes: the first counts names across the bodies, the second renames. `Named`
// points into `bodies`, so no geometry list may change size in between.
void make_geometry_names_unique(std::vector<tsd::multibody::Body>& bodies) {
    struct Named {
        Geometry* geometry;
        const std::string* link;
    };
    std::vector<Named> named;
    std::map<std::string, std::size_t> uses;
    for (tsd::multibody::Body& body : bodies) {
        // Links and geometry lists are paired by index, which relies on both calls walking the
        // body in the same order.
        const std::vector<const tsd::multibody::Link*> links = body.link.iter_links();
        const std::vector<std::vector<Geometry>*> lists = body.link.iter_link_colliders_mut();
        for (std::size_t k = 0; k < links.size(); ++k) {
            for (Geometry& geometry : *lists[k]) {
                if (!geometry.name) continue;
                named.push_back({&geometry, &links[k]->name.value()});
                ++uses[*geometry.name];
            }
        }
    }
    // Starting from the original names keeps a new name from colliding with one that was unique.
    // The counts are not lowered while renaming, so the first holder of a repeated name is renamed
    // too: two `hull` geometries in link `a` become `a_hull` and `a_hull_2`.
    std::set<std::string> taken;
    for (const auto& [name, count] : uses) taken.insert(name);
    for (const Named& each : named) {
        const std::string old_name = *each.geometry->name;
        if (uses.at(old_name) < 2) continue;
        std::string name = fmt::format("{}_{}", *each.link, old_name);
        for (std::size_t n = 2; taken.contains(name); ++n) name = fmt::format("{}_{}_{}", *each.link, old_name, n);
        taken.insert(name);
        vorrik_log::warn(kGeomTarget, "URDF geometry name `{}` is repeated; the one of link `{}` is renamed `{}`",
                         old_name, *each.link, name);
        each.geometry->name = std::move(name);
    }
}

}  // namespace urdf2tsd::compile::geom
