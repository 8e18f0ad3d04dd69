/*
 * Builds the render meshes and materials of a scene, one geometry at a time. The constructor
 * uploads the named materials, a default grey and the unit shapes, and notes which materials need
 * a variant per world. Each geometry then goes through a shape-specific path that picks a mesh,
 * gets a material handle and binds it as shared or per world. Raw materials stay untouched as
 * templates: each variant is a clone with its own colour or texture transform. Material names are
 * recorded along the way, and the final step uses them to link dynamic textures to the materials
 * that sample them.
 */
#include "render_assets_builder.hpp"

#include <zirivirid/io/render/error.hpp>
#include <zirivirid/io/render/tsd_mesh.hpp>

#include <render_toolkit/io/material.hpp>

#include <render_platform/render/material.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>

#include <vorrik_utils/check.hpp>

namespace zirivirid::io::render {

namespace {

namespace app = render_platform::app;
using render_platform::render::Mesh;
using render_platform::render::StandardMaterial;
using render_toolkit::scene::MaterialBinding;
using render_toolkit::scene::MeshBundle;
using render_toolkit::scene::MeshBundles;
using tarquen_scene_descriptor::multibody::geom::ShapeType;
namespace vf = vorrik_utils::format;

// A failure of the toolkit is rethrown as a RenderAssetsError carrying the given text, so callers
// see one error type that names the shape.
Mesh with_tangents(Mesh mesh, const char* failure) {
    try {
        render_platform::render::generate_tangents(mesh);
    } catch (const vorrik_utils::Error&) {
        throw RenderAssetsError(failure);
    }
    return mesh;
}

// Descriptor colours are sRGB while materials hold linear values, so colours set on a material go
// through here.
Eigen::Vector4f linear_color(const std::array<float, 4>& srgba) {
    return render_toolkit::io::material::linear_rgba_from_srgb(tarquen_scene_descriptor::visual::Color{srgba});
}

// Any alpha below 1 selects blending; exactly 1 stays opaque.
render_platform::render::AlphaMode alpha_mode_of(const std::array<float, 4>& srgba) {
    if (srgba[3] < 1.0f) return render_platform::render::AlphaBlend{};
    return render_platform::render::AlphaOpaque{};
}

app::Transform scaled(const Eigen::Vector3f& scale) {
    app::Transform transform;
    transform.scale = scale;
    return transform;
}

}  // namespace

RenderAssetsBuilder::RenderAssetsBuilder(
    const rararerud_hl::asset::MeshModelSet& meshes, const app::AssetServer& server,
    render_toolkit::io::texture::LoadedTextures textures,
    std::map<std::string, std::unique_ptr<render_toolkit::shader::CommonMaterial>> raw_materials,
    std::uint32_t instance_count, std::vector<std::optional<tarquen_scene_descriptor::assets::MeshData>> simplified)
    : meshes_(meshes),
      server_(server),
      textures_(std::move(textures)),
      raw_materials_(std::move(raw_materials)),
      instance_count_(instance_count),
      simplified_(std::move(simplified)) {
    Mesh cube = with_tangents(Mesh::cuboid(2, 2, 2), "Unit cube generates tangents failed.");
    Mesh sphere = with_tangents(Mesh::icosphere(1.0f, 5), "Unit sphere generates tangents failed.");
    for (const auto& [name, material] : raw_materials_) {
        // A clone is uploaded because the raw material is needed later as the template for
        // variants.
        MaterialHandle handle = add_material(material->clone_common());
        name_material(handle, name);
        // Seeding the cache under the name without a colour is what lets get_material_handle
        // assume that a miss always has a colour.
        material_cache_.emplace(MaterialKey{name, std::nullopt}, std::move(handle));
    }
    vorrik_log::info(kLogTarget, "total {} materials loaded.", names_.material_names.size());
    for (const auto& [name, material] : raw_materials_) {
        const auto& descriptor = meshes_.materials.at(name);
        if (!descriptor.texture_name) continue;
        const auto entry = textures_.dynamic_textures.find(*descriptor.texture_name);
        // Only a dynamic texture laid out as an atlas has tiles to hand out per world.
        if (entry == textures_.dynamic_textures.end() || !entry->second.uses_atlas) continue;
        if (entry->second.atlas_columns == 0 || entry->second.atlas_rows == 0) {
            // A tile of an empty grid divides by zero: the material stays shared.
            vorrik_log::error(kLogTarget,
                              "per-instance texture {} has an atlas of {} columns and {} rows; material {} is not "
                              "split per world",
                              vf::quoted(entry->first), entry->second.atlas_columns, entry->second.atlas_rows,
                              vf::quoted(name));
            continue;
        }
        per_world_materials_.emplace(name, entry->first);
    }
    StandardMaterial grey;
    grey.base_color = linear_color({0.5f, 0.5f, 0.5f, 1.0f});
    // The grey is never given a name, so finish links no dynamic texture to it.
    default_material_ = add_material(render_toolkit::shader::box_common_material(grey));
    unit_cube_ = server_.add(std::move(cube));
    unit_sphere_ = server_.add(std::move(sphere));
}

// What the three size values mean depends on the shape, and some shapes ignore part of them. Each
// path adds one entry to the bundles or throws.
void RenderAssetsBuilder::add_geometry(const rararerud_hl::model::collider::ApparentGeometry& geometry,
                                       const vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>& hfields) {
    const auto [x, y, z] = geometry.size;
    const Name& name = geometry.visual.material;
    const Color& color = geometry.visual.color;
    switch (geometry.shape) {
        case ShapeType::Plane:
            return add_plane(name, color, x, y);
        case ShapeType::InfinitePlane:
            // The infinite plane is drawn as a finite one of 1000 by 1000; its own size is not
            // read.
            return add_plane(name, color, 500.0f, 500.0f);
        case ShapeType::Sphere:
            // One sphere mesh serves all radii through the transform. The texture scale is held at
            // 1 or more, so a radius of 0.2 keeps scale 1 and a radius of 3 gives 3.
            return add_single(scaled({x, x, x}), unit_sphere_, name,
                              material_postprocess(name, color, std::max(x, 1.0f), std::max(x, 1.0f)));
        case ShapeType::Ellipsoid:
            return add_single(scaled({x, y, z}), unit_sphere_, name,
                              material_postprocess(name, color, std::max(x, 1.0f), std::max(y, 1.0f)));
        case ShapeType::Box:
            // Box sizes act as half extents: the shared cube is built with 2, 2, 2, so a size of
            // 0.5 gives an edge of 1. The texture scale therefore uses twice the size.
            return add_single(scaled({x, y, z}), unit_cube_, name,
                              material_postprocess(name, color, std::max(2.0f * x, 1.0f), std::max(2.0f * y, 1.0f)));
        case ShapeType::Capsule: {
            // The capsule is built at its real size, since stretching a unit capsule would deform
            // its round caps. Each capsule uploads its own mesh.
            auto mesh = server_.add(with_tangents(Mesh::capsule(x, y, 32, 16), "Capsule generates tangents failed."));
            return add_single({}, std::move(mesh), name,
                              material_postprocess(name, color, std::max(x, 1.0f), std::max(x, 1.0f)));
        }
        case ShapeType::Cylinder: {
            auto mesh = server_.add(with_tangents(Mesh::cylinder(x, y, 32), "Cylinder generates tangents failed."));
            return add_single({}, std::move(mesh), name,
                              material_postprocess(name, color, std::max(x, 1.0f), std::max(x, 1.0f)));
        }
        case ShapeType::HField: {
            if (!geometry.hfield) throw RenderAssetsError("hfield path is not specified");
            const auto position = hfields.position_of(*geometry.hfield);
            if (!position) throw RenderAssetsError("asset name not found");
            auto mesh = server_.add(hfield_mesh(*hfields.at(*position)));
            // Height fields take the plain material, with no texture scaling by size.
            return add_single({}, std::move(mesh), name, get_material_handle(name, color));
        }
        case ShapeType::Mesh:
        case ShapeType::Sdf:
            return add_mesh(geometry);
    }
    // The switch has no default, so only a value outside the handled shapes gets here.
    vorrik_utils::panic("unknown shape kind {}", static_cast<int>(geometry.shape));
}

void RenderAssetsBuilder::add_single(app::Transform transform, app::Handle<Mesh> mesh, const Name& name,
                                     MaterialHandle material) {
    MeshBundles entry{transform, {}};
    entry.bundles.push_back(MeshBundle{bind_material(name, std::move(material)), std::move(mesh)});
    bundles_.push_back(std::move(entry));
}

void RenderAssetsBuilder::add_mesh(const rararerud_hl::model::collider::ApparentGeometry& geometry) {
    if (!geometry.mesh) throw RenderAssetsError("mesh path is not specified");
    // The optional lets the reference be made inside the try block and used after it.
    std::optional<rararerud_hl::asset::MeshSourceRef> source;
    try {
        source.emplace(rararerud_hl::asset::mesh_source(meshes_, *geometry.mesh));
    } catch (const rararerud_hl::asset::MeshSourceNotLoaded&) {
        vorrik_log::warn(kLogTarget, "skipping render mesh {}: mesh source is not loaded", vf::quoted(*geometry.mesh));
        // The empty entry keeps later bundles lined up with their geometries.
        bundles_.push_back(MeshBundles{});
        return;
    }
    const auto& source_transform = source->source().transform;
    const rararerud_hl::asset::MeshFrame frame = rararerud_hl::asset::mesh_frame_in_geometry(source_transform);
    MeshBundles entry;
    entry.transform.translation = frame.translation;
    entry.transform.rotation = frame.rotation;
    // File scale and geometry scale multiply per axis, and an absent one counts as 1: 0.001 in the
    // file and 2 on the geometry give 0.002.
    entry.transform.scale = source_transform.scale.value_or(Eigen::Vector3f::Ones())
                                .cwiseProduct(geometry.mesh_scale.value_or(Eigen::Vector3f::Ones()));

    const Name& own = geometry.visual.material;
    // Three cases follow: no material of its own, one that is defined, and one that is named but
    // undefined. The last draws in the default grey.
    const bool own_missing = own && !defines(own);
    if (own_missing) {
        vorrik_log::warn(kLogTarget, "material : {} is not found in tsd_assets!", *own);
    }
    // An undefined name is not used to select meshes, as it could match none of the defined
    // materials.
    std::vector<std::size_t> indices = source->iter_material_mesh_indices(own_missing ? std::nullopt : own);
    // A material that no mesh of the file is bound to overrides them all
    // rather than hiding the geometry.
    if (own && indices.empty()) indices = source->source().canonical_ids;
    for (const std::size_t k : indices) {
        const auto binding = meshes_.mesh_materials.find(k);
        // A mesh without a material still needs an entry holding an empty name; having no entry at
        // all is an error.
        if (binding == meshes_.mesh_materials.end()) {
            throw RenderAssetsError(fmt::format("material binding missing for mesh {}", k));
        }
        const Name& bound = binding->second;
        if (bound && !defines(bound)) {
            throw RenderAssetsError(fmt::format("material {} is referenced but not defined", vf::quoted(*bound)));
        }
        // The geometry's own material wins over the one bound in the file.
        const Name& resolved = own ? own : bound;
        // The check has to come first, because the lookup needs a name that is present.
        const bool use_normal_map = defines(resolved) && meshes_.materials.at(*resolved).use_normal_map();
        app::Handle<Mesh> mesh = canonical_mesh(k, use_normal_map);
        // The grey is taken directly here because get_material_handle would repeat the warning for
        // every mesh of the source.
        MaterialHandle material =
            own_missing ? default_material_->clone_box() : get_material_handle(resolved, geometry.visual.color);
        entry.bundles.push_back(MeshBundle{bind_material(resolved, std::move(material)), std::move(mesh)});
    }
    bundles_.push_back(std::move(entry));
}

// Planes make their own material on each call instead of using the cache, since the roughness and
// texture scale set here belong to this plane alone.
void RenderAssetsBuilder::add_plane(const Name& name, const Color& color, float half_x, float half_y) {
    app::Handle<Mesh> mesh =
        server_.add(with_tangents(Mesh::plane(2.0f * half_x, 2.0f * half_y), "Plane generates tangents failed."));
    if (name && !defines(name)) return add_single({}, std::move(mesh), name, missing_material(*name));
    std::unique_ptr<render_toolkit::shader::CommonMaterial> material;
    if (name) {
        material = raw_materials_.at(*name)->clone_common();
        material->roughness_mut() = 1.0f;
        if (meshes_.materials.at(*name).tex_uniform) {
            // The scale is the half extent itself, with no lower limit of 1: a plane with half
            // extents 5 and 0.5 scales by 5 and 0.5.
            material->uv_transform_mut() = scale_uv(material->uv_transform_mut(), half_x, half_y);
        }
    } else {
        // An unnamed plane starts from the standard material, not from the default grey.
        material = render_toolkit::shader::box_common_material(StandardMaterial{});
    }
    if (color) {
        material->color_mut() = linear_color(*color);
        // The alpha mode is set along with the colour, so an opaque override also turns off
        // blending inherited from the template.
        material->alpha_mode_mut() = alpha_mode_of(*color);
    }
    add_single({}, std::move(mesh), name, add_material(std::move(material)));
}

// Only a defined material marked tex_uniform gets a scaled copy, which is new on each call.
// Everything else falls through to the cached or default handles.
RenderAssetsBuilder::MaterialHandle RenderAssetsBuilder::material_postprocess(const Name& name, const Color& color,
                                                                             float scale_u, float scale_v) {
    if (!name) return get_material_handle(name, color);
    if (!defines(name)) return missing_material(*name);
    if (!meshes_.materials.at(*name).tex_uniform) return get_material_handle(name, color);
    auto material = raw_materials_.at(*name)->clone_common();
    material->uv_transform_mut() = scale_uv(material->uv_transform_mut(), scale_u, scale_v);
    MaterialHandle handle = add_material(std::move(material));
    name_material(handle, *name);
    return handle;
}

RenderAssetsBuilder::MaterialHandle RenderAssetsBuilder::get_material_handle(const Name& name, const Color& color) {
    if (!name && !color) return default_material_->clone_box();
    if (name && !defines(name)) return missing_material(*name);
    MaterialKey key{name, std::nullopt};
    // The flag for alpha below 1 is kept beside the packed colour because packing can lose it:
    // alpha 0.999 packs to 255, yet needs blending and must not share an entry with alpha 1.
    if (color) key = MaterialKey{name, pack_srgba8(*color), (*color)[3] < 1.0f};
    auto cached = material_cache_.find(key);
    if (cached == material_cache_.end()) {
        // Only colour variants miss: every raw material is cached under its name.
        auto material = name ? raw_materials_.at(*name)->clone_common()
                             : render_toolkit::shader::box_common_material(StandardMaterial{});
        material->color_mut() = linear_color(*color);
        material->alpha_mode_mut() = alpha_mode_of(*color);
        cached = material_cache_.emplace(key, add_material(std::move(material))).first;
    }
    if (name) name_material(cached->second, *name);
    // The cache keeps its handle and the caller gets a clone.
    return cached->second->clone_box();
}

// An undefined name returns before any naming, so only defined names reach the name table. finish
// relies on this when it looks them up.
MaterialBinding RenderAssetsBuilder::bind_material(const Name& name, MaterialHandle handle) {
    if (!name || !defines(name)) return MaterialBinding::shared(std::move(handle));
    name_material(handle, *name);
    const auto per_world = per_world_materials_.find(*name);
    // With a single world there is nothing to split.
    if (per_world == per_world_materials_.end() || instance_count_ <= 1) return MaterialBinding::shared(std::move(handle));
    const auto& entry = textures_.dynamic_textures.at(per_world->second);
    std::vector<MaterialHandle> handles;
    handles.reserve(instance_count_);
    for (std::uint32_t world = 0; world < instance_count_; ++world) {
        // Each world starts again from the raw material, so tile offsets do not add up from one
        // world to the next. The handle at position i belongs to world i.
        auto material = raw_materials_.at(*name)->clone_common();
        material->uv_transform_mut() =
            atlas_tile_uv(material->uv_transform_mut(), entry.atlas_columns, entry.atlas_rows, world);
        handles.push_back(add_material(std::move(material)));
        name_material(handles.back(), *name);
    }
    return MaterialBinding::per_world(std::move(handles));
}

// A canonical mesh is uploaded once and later calls return the cached handle.
app::Handle<Mesh> RenderAssetsBuilder::canonical_mesh(std::size_t index, bool use_normal_map) {
    const auto cached = mesh_cache_.find(index);
    if (cached != mesh_cache_.end()) return cached->second;
    // The bounds check also covers the empty vector passed when nothing is simplified; an empty
    // slot falls back to the canonical mesh.
    const bool reduced = index < simplified_.size() && simplified_[index];
    Mesh mesh = reduced ? from_tsd_mesh(*simplified_[index], use_normal_map)
                        : from_tsd_mesh(vorrik_utils::check::at(meshes_.meshes.meshes, index), use_normal_map);
    app::Handle<Mesh> handle = server_.add(std::move(mesh));
    names_.mesh_names.emplace(handle.id(), std::to_string(index));
    mesh_cache_.emplace(index, handle);
    return handle;
}

RenderAssetsBuilder::MaterialHandle RenderAssetsBuilder::add_material(
    std::unique_ptr<render_toolkit::shader::CommonMaterial> material) {
    return render_toolkit::shader::add_boxed_material(server_, std::move(material));
}

void RenderAssetsBuilder::name_material(const MaterialHandle& handle, const std::string& name) {
    // The first name recorded for a handle stays, so naming the same handle again is harmless.
    names_.material_names.try_emplace(handle->id(), name);
}

RenderAssetsBuilder::MaterialHandle RenderAssetsBuilder::missing_material(const std::string& name) {
    vorrik_log::warn(kLogTarget, "material : {} is not found in tsd_assets!", name);
    return default_material_->clone_box();
}

bool RenderAssetsBuilder::defines(const Name& name) const { return name && raw_materials_.contains(*name); }

// Callable only on an rvalue, because it moves the collected state out and leaves the builder
// spent.
SceneRenderAssets RenderAssetsBuilder::finish() && {
    SceneRenderAssets out = std::move(names_);
    out.bundles = std::move(bundles_);
    for (auto& [name, image] : textures_.images) {
        out.textures.emplace(name, image.first);
        out.texture_types.emplace(name, image.second);
    }
    out.data_textures = std::move(textures_.data_images);
    // Material ids are grouped by the image they sample: two materials on one dynamic texture give
    // one image key with two ids. Materials without a dynamic texture are left out.
    for (const auto& [id, name] : out.material_names) {
        const auto& texture = meshes_.materials.at(name).texture_name;
        if (!texture) continue;
        const auto entry = textures_.dynamic_textures.find(*texture);
        if (entry == textures_.dynamic_textures.end()) continue;
        out.dynamic_texture_material_index.materials[entry->second.image.id()].push_back(id);
    }
    // This move has to come after the loop above, which still searches the map.
    out.dynamic_textures.map = std::move(textures_.dynamic_textures);
    out.pending_env = std::move(textures_.pending_env);
    return out;
}

}  // namespace zirivirid::io::render
