/*
 * Declares the builder that gathers a scene's render assets. It is constructed with the loaded
 * textures and raw materials, fed each geometry in turn, and finished once as an rvalue. The
 * private methods split into adding bundles by shape, choosing a material handle and binding it to
 * worlds, all over the same caches.
 */
#pragma once

// The caches and rules of one `create_render_assets` call: shared unit
// meshes, one mesh per canonical mesh, materials per (name, 8-bit colour),
// texture-scaled and per-world variants.

#include <zirivirid/io/render/material_variant.hpp>
#include <zirivirid/io/render/render_assets.hpp>

#include <render_toolkit/shader/boxed_material.hpp>

#include <rararerud_hl/asset.hpp>
#include <rararerud_hl/model/collider.hpp>
#include <tarquen_scene_descriptor/assets/mesh_data.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zirivirid::io::render {

// Holds references to the mesh set and the asset server, so both must outlive the builder.
class RenderAssetsBuilder {
public:
    using Name = std::optional<std::string>;
    using Color = std::optional<std::array<float, 4>>;
    using MaterialHandle = std::unique_ptr<render_toolkit::shader::BoxedMaterialHandle>;

    /// `simplified` holds, per canonical index, the simplified copy to build
    /// instead of the canonical mesh (empty without simplification).
    RenderAssetsBuilder(const rararerud_hl::asset::MeshModelSet& meshes,
                        const render_platform::app::AssetServer& server,
                        render_toolkit::io::texture::LoadedTextures textures,
                        std::map<std::string, std::unique_ptr<render_toolkit::shader::CommonMaterial>> raw_materials,
                        std::uint32_t instance_count,
                        std::vector<std::optional<tarquen_scene_descriptor::assets::MeshData>> simplified);

    // Throws RenderAssetsError when a mesh or height field has no path or a needed asset or
    // binding is absent. An unloaded mesh source is only warned about.
    void add_geometry(const rararerud_hl::model::collider::ApparentGeometry& geometry,
                      const vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>& hfields);

    SceneRenderAssets finish() &&;

private:
    void add_single(render_platform::app::Transform transform, render_platform::app::Handle<render_platform::render::Mesh> mesh,
                    const Name& name, MaterialHandle material);
    void add_mesh(const rararerud_hl::model::collider::ApparentGeometry& geometry);
    void add_plane(const Name& name, const Color& color, float half_x, float half_y);
    // Scales the texture of tex_uniform materials and otherwise defers to get_material_handle.
    MaterialHandle material_postprocess(const Name& name, const Color& color, float scale_u, float scale_v);
    MaterialHandle get_material_handle(const Name& name, const Color& color);
    // The name decides whether the material is split per world.
    render_toolkit::scene::MaterialBinding bind_material(const Name& name, MaterialHandle handle);

    render_platform::app::Handle<render_platform::render::Mesh> canonical_mesh(std::size_t index, bool use_normal_map);
    MaterialHandle add_material(std::unique_ptr<render_toolkit::shader::CommonMaterial> material);
    void name_material(const MaterialHandle& handle, const std::string& name);
    /// The default grey after the warning, for a geometry whose material the
    /// descriptor lacks.
    MaterialHandle missing_material(const std::string& name);
    // False for an absent name too, so callers that must tell absent from undefined test the name
    // first.
    bool defines(const Name& name) const;

    const rararerud_hl::asset::MeshModelSet& meshes_;
    const render_platform::app::AssetServer& server_;
    render_toolkit::io::texture::LoadedTextures textures_;
    // Templates that are cloned and never changed after construction.
    std::map<std::string, std::unique_ptr<render_toolkit::shader::CommonMaterial>> raw_materials_;
    std::uint32_t instance_count_;
    std::vector<std::optional<tarquen_scene_descriptor::assets::MeshData>> simplified_;

    // One entry per added geometry, in call order.
    std::vector<render_toolkit::scene::MeshBundles> bundles_;
    render_platform::app::Handle<render_platform::render::Mesh> unit_cube_;
    render_platform::app::Handle<render_platform::render::Mesh> unit_sphere_;
    MaterialHandle default_material_;
    // Filled with the plain named materials at construction, then with colour variants on demand.
    std::map<MaterialKey, MaterialHandle> material_cache_;
    // Keyed by canonical mesh index.
    std::map<std::size_t, render_platform::app::Handle<render_platform::render::Mesh>> mesh_cache_;
    // Collects mesh and material names during the build, then becomes the result that finish fills
    // in.
    SceneRenderAssets names_;
    /// Material name to the per-instance dynamic texture it samples.
    std::map<std::string, std::string> per_world_materials_;
};

}  // namespace zirivirid::io::render
