#pragma once

// The forward renderer behind the render step: per frame it draws the
// views' shadow maps (`ShadowMaps`), every view's visible meshes with the
// standard material and the gizmos into the view's target, then copies the screenshot and read-back sources, submits
// and waits for the GPU, and delivers what was read. A view drawn when read
// is drawn only in a frame that reads its target. A view with a prepass
// marker is drawn through the view phases: its prepass, the registered
// nodes and the forward pass as the main phase; a view lit deferred writes
// its G-buffer in the prepass, leaves its opaque meshes to the lighting
// node, draws its blended meshes forward in the transparent phase and, with
// an HDR main texture, is tone-mapped in the output phase. A phased view's
// view draws and gizmos come after its post-process phase. A frame with
// nothing to draw, copy or upload submits nothing.
//
// `render` in forward_renderer.cpp is the frame; each stage's body is a
// forward_*.cpp of its own beside it, as the groups below say. The passes
// that own their resources offer the frame their verbs: `ShadowMaps`,
// `EnvironmentLighting`, `DetailNormalMaps`, `SkyboxPass`,
// `TransparencyPass` and `TonemappingPass`.

#include "detail_normal_maps.hpp"
#include "environment_lighting.hpp"
#include "shadow_maps.hpp"
#include "skybox.hpp"
#include "tonemapping_pass.hpp"
#include "transparency_pass.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/extended_material.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/view_draws.hpp>
#include <render_platform/render/view_nodes.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace render_platform::render::detail {

class ForwardRenderer {
public:
    explicit ForwardRenderer(std::shared_ptr<gpu::GpuContext> context);

    void render(app::World& world, RenderAssets& assets);

private:
    enum class PipelineKind : std::uint8_t { opaque, mask, blend, line, point, prepass, prepass_mask };
    /// How a view drawn through phases uses a pipeline.
    enum class Phasing : std::uint8_t {
        none,
        /// A forward pipeline passing fragments at the prepass's depth.
        after_prepass,
    };
    /// What a prepass pipeline writes besides depth, as bits.
    static constexpr std::uint8_t writes_normals = 1, writes_motion_vectors = 2, writes_gbuffer = 4;
    /// The material textures a mesh pipeline samples, as bits.
    static constexpr std::uint8_t texture_base_color = 1, texture_normal_map = 2, texture_metallic_roughness = 4, texture_occlusion = 8,
                                     texture_emissive = 16;
    struct PipelineKey {
        gpu::Format format;
        PipelineKind kind;
        bool double_sided = false;
        bool tangents = false;
        /// `texture_*` bits of the material's textures in use.
        std::uint8_t textures = 0;
        bool unlit = false;
        Phasing phasing = Phasing::none;
        /// `writes_*` bits of a prepass pipeline.
        std::uint8_t prepass_writes = 0;
        /// Lit by the view's environment map light or light probes too.
        bool environment = false;
        /// With a detail normal map blended onto the normal map (set 2 has bindings 50 to 52).
        bool detail = false;
        /// A forward pipeline: seen through the view's fog. A G-buffer
        /// prepass: the material opts out of the fog.
        bool fog = false;
        /// A blended pipeline of a view with order-independent transparency:
        /// it appends its fragments to the view's lists instead of blending.
        bool fragment_lists = false;
        /// Sees the view's opaque colour through the surface.
        bool transmission = false;
        auto operator<=>(const PipelineKey&) const = default;
    };
    struct DrawItem {
        const GpuMesh* mesh;
        gpu::PipelineId pipeline;
        /// For a view drawn through phases: the opaque or masked item's prepass pipeline.
        std::optional<gpu::PipelineId> prepass;
        VkDescriptorSet material;
        float distance;
        /// Drawn after the opaque items: alpha-blended or transmissive.
        bool blend;
        /// Binds the view's transparency set as set 3.
        bool transparency = false;
        bool transmissive = false;
        /// Position in the frame's gathering, which breaks sorting ties.
        std::size_t gathered;
        GpuDraw record;
    };
    struct PreparedView {
        ExtractedView view;
        gpu::Image target;
        gpu::Image depth;
        /// Last frame's depth, for a camera with `DepthPrepassDoubleBuffer`:
        /// `depth` itself on its first frame and after a resize.
        std::optional<gpu::Image> previous_depth;
        /// View-space normals, for a camera with `NormalPrepass`.
        std::optional<gpu::Image> normals;
        /// Motion in uv units since the previous frame, for a camera with `MotionVectorPrepass`.
        std::optional<gpu::Image> motion_vectors;
        std::uint32_t view_offset = 0;
        /// The view's record for overlays: without the camera's jitter, so
        /// that what is drawn over the filtered image holds still.
        std::uint32_t overlay_offset = 0;
        /// Position among the frame's extracted views: the draw order.
        std::size_t rank = 0;
        std::size_t first_item = 0;
        std::size_t item_count = 0;
        gpu::PipelineId lines = 0;
        gpu::PipelineId points = 0;
        ViewDrawTarget draw_target;
        /// Drawn through the view phases, with `uniforms` for its nodes.
        bool phased = false;
        ViewUniforms uniforms;
        ViewEnvironment environment;
        /// Set 0: the view's uniforms and its environment.
        VkDescriptorSet view_set = VK_NULL_HANDLE;
        /// Lit deferred: with its G-buffer and lighting pass ids, and with
        /// `Hdr` an HDR main texture tone-mapped by `tonemap`.
        bool deferred = false;
        std::optional<gpu::Image> gbuffer;
        std::optional<gpu::Image> lighting_id;
        /// Per pixel of a view lit deferred: its mesh's `GpuDraw::skipped_lights`.
        std::optional<gpu::Image> skipped_lights;
        std::optional<gpu::Image> main;
        /// The main colour's twin, for the post-process ping-pong, while a
        /// post-process node is registered.
        std::optional<gpu::Image> twin;
        /// This frame's clip_from_world without the camera's jitter.
        Eigen::Matrix4f unjittered_clip_from_world = Eigen::Matrix4f::Identity();
        gpu::PipelineId tonemap = 0;
        /// The camera's skybox, drawn after the opaque meshes.
        std::optional<PreparedSkybox> sky;
        /// With `OrderIndependentTransparencySettings`: its blended meshes
        /// append to fragment lists.
        bool fragment_lists = false;
        /// With a transmissive mesh: its opaque colour is copied before its blended meshes.
        bool opaque_copy = false;
        /// What the main phase draws into: the HDR main texture or the target.
        const gpu::Image& color() const { return main ? *main : target; }
    };
    /// A camera's own images, kept from frame to frame at its target's size.
    struct CameraImages {
        gpu::Image depth;
        /// The depth the camera wrote in the last frame it was drawn, while it
        /// is double-buffered: the two trade places every frame.
        gpu::Image previous;
        gpu::Image normals;
        gpu::Image motion_vectors;
        gpu::Image gbuffer;
        gpu::Image lighting_id;
        gpu::Image skipped_lights;
        gpu::Image main;
        gpu::Image twin;
        bool used = false;
    };

    /// What the items of one view are gathered with.
    struct ItemGathering {
        RenderAssets& assets;
        const app::Assets<Image>& images;
        const app::Assets<Mesh>& meshes;
        const app::RenderLayers& camera_layers;
        const PreparedView& prepared;
        /// The main phase's colour format.
        gpu::Format format;
        Phasing forward_phasing;
        /// `writes_*` bits of the view's prepass.
        std::uint8_t prepass_writes;
        /// The camera has `DistanceFog`.
        bool fog;
        /// Blended items append to the view's fragment lists.
        bool fragment_lists;
    };

    // The frame, in forward_renderer.cpp.
    void begin_frame(app::World& world);
    /// The gizmos' instance buffers of this frame.
    void pack_gizmos(app::World& world);
    /// `DrawnCameras` of this frame; `TargetReads` emptied.
    void report_drawn(app::World& world);
    /// Uploads the view and draw records, binds each view's set 0 and
    /// returns the draw records' set (null without items).
    VkDescriptorSet bind_views();
    /// Records, submits and waits for the frame's passes and copies; a frame
    /// with nothing to draw, copy or upload submits nothing.
    void record_frame(app::World& world, RenderAssets& assets, const ViewDraws* view_draws, VkDescriptorSet draw_set);
    /// Drops what no view used this frame and keeps what the next frame
    /// compares against.
    void end_frame(app::World& world);

    // Pipelines, in forward_pipelines.cpp.
    gpu::PipelineId pipeline(const PipelineKey& key);
    gpu::GraphicsPipelineDesc gizmo_pipeline(const PipelineKey& key) const;
    gpu::GraphicsPipelineDesc mesh_pipeline(const PipelineKey& key) const;
    /// A prepass pipeline's colour targets and defines, as `key.prepass_writes` asks.
    static void add_prepass_targets(const PipelineKey& key, gpu::GraphicsPipelineDesc& desc, std::vector<gpu::ShaderDefine>& defines);
    void queue_lighting_id_pipeline();

    // View preparation, in forward_views.cpp.
    void prepare_views(app::World& world, RenderAssets& assets);
    void prepare_view(app::World& world, RenderAssets& assets, std::size_t rank);
    /// The view's jittered projection, its record among the view records
    /// (and one without jitter for overlays) and its nodes' uniforms.
    void prepare_uniforms(app::World& world, RenderAssets& assets, const app::Assets<Image>& images, PreparedView& prepared);

    // The camera's images, in forward_view_images.cpp.
    /// The camera's depth image of this frame, and in `previous` last frame's
    /// for a camera with `DepthPrepassDoubleBuffer` drawn through the phases
    /// (this frame's when there is none of its size).
    const gpu::Image& depth_for(app::World& world, app::Entity camera, std::uint32_t width, std::uint32_t height,
                                std::optional<gpu::Image>& previous);
    /// The prepass outputs, G-buffer, HDR main texture and twin the view's
    /// markers and the registered nodes ask for.
    void prepare_images(app::World& world, PreparedView& prepared);

    // Items and materials, in forward_materials.cpp.
    /// The view's items, sorted, with their draw records appended.
    void gather_items(app::World& world, RenderAssets& assets, const app::Assets<Image>& images, PreparedView& prepared,
                      const app::RenderLayers& camera_layers);
    void add_item(const ItemGathering& gathering, const StandardDraw& source);
    /// Set 2 of a draw; with a detail texture, its bindings 50 to 52 too.
    VkDescriptorSet material_set(RenderAssets& assets, const app::Assets<Image>& images, const StandardMaterial& material,
                                 const gpu::Image* detail_texture, const Eigen::Vector4f* detail);
    /// Makes `image` readable before this frame's passes.
    void sample(const gpu::Image& image);
    /// Whether a material of a view prepared so far samples `image`.
    bool sampled(RenderAssets& assets, const app::Assets<Image>& images, const app::Handle<Image>& image) const;

    // The colour pass, in forward_color.cpp.
    /// The forward pass into the view's colour: on a phased view the depth
    /// is the prepass's and the overlays are left to `record_overlay_pass`;
    /// a deferred view's opaque meshes are left out and its colour cleared
    /// before the main phase instead.
    void record_view(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws, VkDescriptorSet view_set,
                     VkDescriptorSet draw_set, bool clear_depth);
    /// Begins a pass on `image`, the view's colour, cleared as the camera says, with `depth`.
    void begin_color(gpu::CommandRecorder& commands, const PreparedView& prepared, const gpu::Image& image, bool clear,
                     const gpu::DepthAttachment* depth) const;
    static void set_view_rect(gpu::CommandRecorder& commands, const ExtractedView& view);
    /// Which of a view's items a call draws: the opaque and masked ones
    /// with their prepass pipelines, or with their forward pipelines the
    /// opaque and masked ones or the blended ones.
    enum class Items : std::uint8_t { prepass, opaque, blended };
    /// The view's items in runs.
    void draw_items(gpu::CommandRecorder& commands, const PreparedView& prepared, VkDescriptorSet view_set, VkDescriptorSet draw_set,
                    Items items) const;

    // Overlays, in forward_overlays.cpp.
    /// The view draws and the gizmos, inside a pass on the view's colour.
    void record_overlays(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws, VkDescriptorSet view_set,
                         std::uint32_t view_offset) const;
    /// The overlays of a phased view over `image`, its main colour after
    /// the post-process phase, tested against the prepass's depth.
    void record_overlay_pass(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws, VkDescriptorSet view_set,
                             const gpu::Image& image) const;

    // The prepass and lighting ids, in forward_prepass.cpp.
    void record_prepass(gpu::CommandRecorder& commands, const PreparedView& prepared, VkDescriptorSet view_set, VkDescriptorSet draw_set);
    void record_lighting_id(gpu::CommandRecorder& commands, const PreparedView& prepared);

    // The phases, in forward_phases.cpp.
    /// The view's prepass, its nodes in phase order and its forward pass as
    /// the main phase.
    void record_phases(gpu::Frame& frame, const ViewNodes* nodes, const ViewDraws* view_draws, const PreparedView& prepared,
                       VkDescriptorSet view_set, VkDescriptorSet draw_set);
    /// One node's pass, with the view's textures as they stand.
    void run_node(gpu::Frame& frame, const ViewNode& node, const PreparedView& prepared, VkDescriptorSet view_set, MainTextures& main_textures);
    /// Copies the post-processed image back into a view that draws into its target.
    void copy_back(gpu::Frame& frame, const PreparedView& prepared, const MainTextures& main_textures);

    // Read-back and delivery, in forward_readback.cpp.
    /// The images read this frame by screenshots, read-backs and `TargetReads`.
    void gather_reads(app::World& world);
    void record_readbacks(app::World& world, RenderAssets& assets, gpu::Frame& frame);
    void deliver(app::World& world);

    std::shared_ptr<gpu::GpuContext> context_;
    gpu::BindGroupLayout view_layout_;
    gpu::BindGroupLayout draw_layout_;
    gpu::BindGroupLayout material_layout_;
    // One sampled texture: the G-buffer of the lighting id pass, the HDR
    // main texture of tone-mapping.
    gpu::BindGroupLayout texture_layout_;
    std::optional<gpu::PipelineId> lighting_id_pipeline_;
    // The shadow step, made once the layouts exist.
    std::optional<ShadowMaps> shadows_;
    // Fragment lists and opaque copies, made once the layouts exist.
    std::optional<TransparencyPass> transparency_;
    // The shadowed point and spot lights of the view being prepared.
    std::vector<app::Entity> shadowed_;
    // The render layers of the lights of the view being prepared, by slot.
    ViewLightLayers view_light_layers_;
    gpu::Sampler sampler_;
    gpu::Image white_;
    std::optional<SkyboxPass> skybox_;
    EnvironmentLighting environment_;
    std::optional<DetailNormalMaps> detail_normals_;
    std::optional<TonemappingPass> tonemapping_;
    // Material textures that are not 2-D images, logged once each.
    std::unordered_set<app::AssetIdValue, app::AssetIdHash> refused_textures_;
    std::map<PipelineKey, gpu::PipelineId> pipelines_;
    std::unordered_map<std::uint64_t, CameraImages> camera_images_;
    // Per camera drawn through the phases: the last frame's clip_from_world, without jitter.
    std::unordered_map<std::uint64_t, Eigen::Matrix4f> previous_clip_from_world_;
    // Per drawn mesh entity: where it was in the frame it was last drawn.
    struct Placement {
        Eigen::Matrix4f world_from_local;
        std::uint64_t frame = 0;
    };
    std::unordered_map<std::uint64_t, Placement> previous_placements_;
    std::vector<std::pair<std::uint64_t, Eigen::Matrix4f>> placements_;
    std::uint64_t frame_ = 0;

    std::vector<ExtractedView> views_;
    std::vector<app::AssetId<Image>> reads_;
    // Views drawn when read whose targets nothing has read so far this frame.
    std::vector<std::size_t> unread_;
    std::vector<PreparedView> prepared_;
    std::vector<DrawItem> items_;
    gpu::DynamicUniformWriter view_records_;
    // Written in draw order, so that a run of draws sharing their state is one
    // instanced draw of consecutive records.
    std::vector<GpuDraw> draw_records_;
    gpu::Buffer view_buffer_;
    gpu::Buffer draw_buffer_;
    gpu::Buffer line_buffer_;
    gpu::Buffer point_buffer_;
    std::uint32_t line_count_ = 0;
    std::uint32_t point_count_ = 0;
    std::vector<float> gizmo_scratch_;
    // The textures this frame's materials sample, made readable before the passes.
    std::vector<gpu::Image> sampled_;

    struct Captured {
        enum class Kind : std::uint8_t { screenshot, image, buffer };
        app::Entity entity;
        Kind kind;
        gpu::Outcome<gpu::ImageData> image{gpu::GpuError("not read")};
        gpu::Outcome<std::vector<std::byte>> bytes{gpu::GpuError("not read")};
    };
    // Shared with the read-back callbacks, which run inside `poll`.
    std::vector<std::shared_ptr<Captured>> captured_;
    Eigen::Vector4f clear_color_ = Eigen::Vector4f::Zero();
};

}  // namespace render_platform::render::detail
