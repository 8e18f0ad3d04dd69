/*
 * Turns a model's visible geometries into meshes, materials and textures for the renderer.
 * Textures are loaded first, since the materials are created from their images, and both then move
 * into a builder that takes the geometries one at a time and hands back the result. When asked to
 * simplify, the meshes that are drawn are reduced in parallel before the builder starts.
 */
#include <zirivirid/io/render/render_assets.hpp>

#include "render_assets_builder.hpp"

#include <zirivirid/io/render/tsd_mesh.hpp>

#include <render_toolkit/io/material.hpp>
#include <render_toolkit/io/texture/load_textures.hpp>

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_mesh_cooking/toolkit/meshopt.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <set>

namespace zirivirid::io::render {

namespace {

using tarquen_scene_descriptor::multibody::geom::ShapeType;
using HFieldSet = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>;

// The canonical meshes that the mesh geometries draw, simplified in parallel.
std::vector<std::optional<tarquen_scene_descriptor::assets::MeshData>> simplify_used(
    const std::vector<rararerud_hl::model::collider::ApparentGeometry>& geometries,
    const rararerud_hl::asset::MeshModelSet& meshes) {
    // The set drops duplicates, so a mesh shared by several geometries is simplified once.
    std::set<std::size_t> used;
    for (const auto& geometry : geometries) {
        if (geometry.shape != ShapeType::Mesh && geometry.shape != ShapeType::Sdf) continue;
        if (!geometry.mesh) continue;
        const auto* source = meshes.find_source(*geometry.mesh);
        // A source that is not found is passed over here; the builder deals with it when it adds
        // the geometry.
        if (source != nullptr) used.insert(source->canonical_ids.begin(), source->canonical_ids.end());
    }
    const std::vector<std::size_t> order(used.begin(), used.end());
    // Slots are indexed by canonical mesh, not by position in the work list. Slots of undrawn
    // meshes stay empty.
    std::vector<std::optional<tarquen_scene_descriptor::assets::MeshData>> simplified(meshes.meshes.meshes.size());
    vorrik_utils::thread_pool::parallel_for(0, order.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t k = order[i];
            // Tasks need no lock: the indices in the work list are distinct, so each writes its
            // own slot of a vector that is no longer resized.
            simplified[k] = rararerud_mesh_cooking::toolkit::simplify(to_mesh_data(meshes.meshes.meshes.at(k)));
        }
    });
    return simplified;
}

}  // namespace

SceneRenderAssets create_render_assets(const rararerud_core::model::Model& model,
                                       const render_platform::app::AssetServer& asset_server, bool simplify,
                                       const render_platform::app::AssetPath& base_path, std::uint32_t instance_count) {
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    const auto& meshes = model.components().get<rararerud_hl::asset::MeshModelSet>();
    const auto& hfields = model.components().get<HFieldSet>();
    const auto& geometries = viewer.apparent().geometries;

    // Name order, so that asset ids and names come out the same every time.
    const std::map<std::string, tarquen_scene_descriptor::visual::Texture> texture_list(meshes.textures.begin(),
                                                                                        meshes.textures.end());
    const std::map<std::string, tarquen_scene_descriptor::visual::Material> material_list(meshes.materials.begin(),
                                                                                          meshes.materials.end());
    // The loader is also told how the materials read their textures, so the material list has to
    // exist before this call.
    auto textures = render_toolkit::io::texture::load_textures(texture_list, asset_server, base_path, instance_count,
                                                               render_toolkit::io::material::texture_reads(material_list));
    auto raw_materials = render_toolkit::io::material::create_materials(material_list, textures.images, textures.data_images);

    // Without simplification the builder gets an empty vector and uses the canonical meshes.
    RenderAssetsBuilder builder(meshes, asset_server, std::move(textures), std::move(raw_materials), instance_count,
                                simplify ? simplify_used(geometries, meshes) : decltype(simplify_used(geometries, meshes)){});
    // Each geometry adds exactly one bundle entry or throws, so the entries follow the order of
    // the geometries.
    for (const auto& geometry : geometries) builder.add_geometry(geometry, hfields);
    return std::move(builder).finish();
}

}  // namespace zirivirid::io::render
