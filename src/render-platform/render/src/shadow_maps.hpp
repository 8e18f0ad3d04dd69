#pragma once

// The shadow step of the render step: per frame, the casters of every
// shadowed light (meshes on the light's render layers, visible, neither
// blended nor marked `NotShadowCaster`); per view, each shadowed
// directional light's cascades fitted to the view, and the nearest
// shadowed spot lights (one perspective map) and point lights (six cube
// faces), drawn into the view's arrays of depth maps before the views
// that sample them; and the view's shadow uniform and maps for set 0 of
// its passes ("render/shadows.glsl").

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/shadow_cascades.hpp>
#include <render_platform/render/shadow_records.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace render_platform::render::detail {

class ShadowMaps {
public:
    ShadowMaps(std::shared_ptr<gpu::GpuContext> context, gpu::BindGroupLayout view_layout, gpu::BindGroupLayout draw_layout);

    /// Before the views: this frame's shadowed directional lights and their casters.
    void begin_frame(app::World& world, RenderAssets& assets);
    /// The shadows of one view (its projection without jitter); `shadowed`
    /// lists its shadowed point and spot lights nearest first, as
    /// `gather_lights` gives them.
    void prepare_view(app::World& world, RenderAssets& assets, const ExtractedView& view, std::span<const app::Entity> shadowed);
    /// Writes the views' uniforms and the casters' records; before the views' sets are made.
    void upload();
    /// The shadow entries of set 0 for the camera's view of this frame.
    std::array<gpu::BindingResource, 4> bindings(app::Entity camera) const;
    /// The shadow maps of every view, before the views' passes.
    void record(gpu::Frame& frame);

private:
    enum class Kind : std::uint8_t { directional, spot, point };
    struct Light {
        app::Entity entity;
        Kind kind;
        std::size_t first_caster = 0;
        std::size_t caster_count = 0;
    };
    struct Caster {
        const GpuMesh* mesh;
        gpu::PipelineId pipeline;
        VkDescriptorSet material;
        GpuDraw record;
    };
    struct Pass {
        std::size_t light;
        Kind kind;
        std::uint32_t layer;
        Eigen::Matrix4f clip_from_world;
    };
    /// An array of maps kept while its camera is drawn, with one view per layer.
    struct KeptMaps {
        gpu::Image image;
        std::vector<gpu::ImageView> layers;
    };
    struct CameraMaps {
        KeptMaps kinds[3];
        bool used = false;
    };
    struct View {
        std::uint64_t camera;
        std::uint32_t uniform_offset;
        /// The view's maps by kind, or the empty array.
        gpu::Image maps[3];
        std::size_t first_pass = 0;
        std::size_t pass_count = 0;
    };

    gpu::PipelineId caster_pipeline(bool mask, bool tangents);
    const gpu::Image& maps_for(std::uint64_t camera, Kind kind, std::uint32_t size, std::uint32_t layers);
    /// The light's index in `lights_`, its casters gathered on first use this frame.
    std::size_t light(app::World& world, RenderAssets& assets, app::Entity entity, Kind kind);

    std::shared_ptr<gpu::GpuContext> context_;
    gpu::BindGroupLayout view_layout_;
    gpu::BindGroupLayout draw_layout_;
    gpu::BindGroupLayout mask_layout_;
    gpu::Sampler compare_sampler_;
    gpu::Sampler texture_sampler_;
    gpu::Image white_;
    /// Bound where a view has no map of a kind.
    gpu::Image no_maps_;
    bool no_maps_readable_ = false;
    std::unordered_map<int, gpu::PipelineId> pipelines_;
    std::unordered_map<std::uint64_t, CameraMaps> kept_;
    std::unordered_set<std::uint32_t> refused_sizes_;
    std::unordered_set<std::uint64_t> refused_directions_;
    std::unordered_set<std::uint64_t> over_budget_;

    /// Edges of the directional and spot maps and of the point maps.
    std::uint32_t directional_size_ = 1;
    std::uint32_t point_size_ = 1;
    /// This frame's directional lights with shadows, and their index in `lights_`.
    std::vector<ShadowedDirectionalLight> directional_;
    std::vector<std::size_t> directional_lights_;
    std::vector<Light> lights_;
    std::vector<Caster> casters_;
    /// The cut-out textures the masked casters sample.
    std::vector<gpu::Image> textures_;
    std::vector<GpuDraw> caster_records_;
    std::vector<Pass> passes_;
    std::vector<View> views_;
    gpu::DynamicUniformWriter uniforms_;
    gpu::Buffer uniform_buffer_;
    gpu::Buffer caster_buffer_;
    VkDescriptorSet caster_set_ = VK_NULL_HANDLE;
};

}  // namespace render_platform::render::detail
