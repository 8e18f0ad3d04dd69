#pragma once

// Deferred lighting of the G-buffer: one full-screen draw per camera with
// `DeferredPrepass`, at the depth of its lighting pass id with an "equal"
// test against the view's lighting ids, so that only the pixels of that id
// are shaded ("render/pbr_shading.glsl", the forward pass's lighting), into
// the view's main colour in the main phase. The SSAO and SSGI passes hand
// their results over through `DeferredLightingInputs`; a view's pipeline
// key and the branch its pass takes are derived from the same per-view
// state of the frame.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>
#include <render_platform/render/camera_settings.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace render_toolkit::deferred {

namespace gpu = render_platform::gpu;

/// A camera's lighting pass id: the pass shades the pixels whose materials
/// have this id (0 to 255; every material here has 1).
struct PbrDeferredLightingDepthId {
    std::uint32_t depth_id = 1;
};

/// A view's SSAO result for this frame (red: visibility), from the SSAO pass.
struct DeferredSsaoInput {
    gpu::Image texture;
};

/// A view's SSGI products for this frame: the radiance (w: reflection
/// occlusion) and ambient occlusion (x) results, the 64-byte settings
/// record at `settings_offset` of `settings` (intensity at byte 16), and
/// the rgba16float texture the lighting writes lit colour plus radiance
/// into for the next frame's reprojection.
struct DeferredSsgiInput {
    gpu::Image radiance;
    gpu::Image ao;
    gpu::Buffer settings;
    std::uint32_t settings_offset = 0;
    gpu::Image previous_radiance;
};

/// Resource: what the SSAO and SSGI passes hand over, per camera (its
/// entity's bits), filled before the render step of the frame. A view
/// takes a branch only when its settings component and its inputs are
/// both there.
struct DeferredLightingInputs {
    std::unordered_map<std::uint64_t, DeferredSsaoInput> ssao;
    std::unordered_map<std::uint64_t, DeferredSsgiInput> ssgi;
};

/// Everything the lighting pipeline of a view depends on.
struct DeferredLightingPipelineKey {
    /// The view's main colour: rgba16float with `Hdr`, else the target's.
    gpu::Format format = gpu::Format::rgba16_float;
    bool hdr = false;
    bool normal_prepass = false;
    bool depth_prepass = false;
    bool motion_vector_prepass = false;
    bool environment_map = false;
    bool tonemap_in_shader = false;
    /// The `Tonemapping` value when tone-mapped in the shader.
    std::uint8_t tonemapping = 0;
    bool deband_dither = false;
    render_platform::render::ShadowFilteringMethod shadow_filter = render_platform::render::ShadowFilteringMethod::gaussian;
    bool ssgi = false;
    bool ssao = false;
    /// The view has `DistanceFog`.
    bool distance_fog = false;
    auto operator<=>(const DeferredLightingPipelineKey&) const = default;
};

/// Labels of the pass's own bind group layouts.
inline constexpr std::string_view PASS_ID_LAYOUT = "deferred_lighting_layout";
inline constexpr std::string_view RESOLVE_LAYOUT = "resolve_bind_group_layout";
inline constexpr std::string_view SSAO_LAYOUT = "ssao_bind_group_layout";

/// Resource: the pass's layouts. Set 0 is the view's uniforms, set 1 the
/// view's G-buffer, depth and skipped lights, set 2 the pass id ("deferred_lighting_layout"),
/// set 3 the SSGI results ("resolve_bind_group_layout") or, without SSGI,
/// the SSAO result ("ssao_bind_group_layout").
struct DeferredLightingLayout {
    gpu::BindGroupLayout view_layout;
    gpu::BindGroupLayout textures_layout;
    gpu::BindGroupLayout pass_id_layout;
    gpu::BindGroupLayout resolve_layout;
    gpu::BindGroupLayout ssao_layout;

    explicit DeferredLightingLayout(gpu::GpuContext& context);
    /// The pipeline of a key.
    gpu::GraphicsPipelineDesc specialize(const DeferredLightingPipelineKey& key) const;
};

/// The shader defines of a key, in the order the pipeline gets them.
std::vector<gpu::ShaderDefine> deferred_lighting_defines(const DeferredLightingPipelineKey& key);

/// Whether the lighting pipeline can draw into a colour of this format.
bool key_carries_format(gpu::Format format) noexcept;

/// Component on a camera lit deferred this frame: its pipeline. Removed in
/// the frame the camera stops being lit.
struct DeferredLightingPipeline {
    gpu::PipelineId pipeline_id = 0;
};

/// One camera's lighting in this frame: its key, its pipeline and the
/// inputs that its key's branch binds.
struct PreparedLighting {
    DeferredLightingPipelineKey key;
    gpu::PipelineId pipeline = 0;
    std::optional<DeferredSsaoInput> ssao;
    std::optional<DeferredSsgiInput> ssgi;
    /// The 4-byte uniform of the camera's `PbrDeferredLightingDepthId`.
    gpu::Buffer pass_id;
    /// Lit in this frame.
    bool active = false;
};

/// Resource: the frame's prepared cameras (by entity bits), shared with the
/// lighting node that records them, and what is kept between frames.
struct DeferredLightingViews {
    std::shared_ptr<std::unordered_map<std::uint64_t, PreparedLighting>> views =
        std::make_shared<std::unordered_map<std::uint64_t, PreparedLighting>>();
    std::map<DeferredLightingPipelineKey, gpu::PipelineId> pipelines;
    std::unordered_map<std::uint32_t, gpu::Buffer> pass_ids;
    /// Cameras refused for their format, logged once per camera and format.
    std::unordered_map<std::uint64_t, gpu::Format> refused;
};

/// Gives every camera with `DeferredPrepass` and no pass id the id 1.
void insert_deferred_lighting_pass_id_component(render_platform::app::World& world);
/// Keys, queues and records every deferred camera's pipeline for this frame.
void prepare_deferred_lighting_pipelines(render_platform::app::World& world);

/// Installs the pass: the pass id on deferred cameras, the layouts, the
/// pipelines prepared in `Render` before the render step and the lighting
/// node of the main phase. Without a render device only the pass ids.
class DeferredPbrLightingPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::deferred
