#pragma once

// Screen-space ambient occlusion of every camera carrying
// `ScreenSpaceAmbientOcclusion`: three compute passes in the view's
// after-prepass phase (depth into five filtered levels; visibility-bitmask
// occlusion over slices with the depth edges of each pixel; a 3 x 3
// edge-aware denoise) whose result, "ssao_texture", the deferred lighting
// reads through `DeferredLightingInputs`.

#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>
#include <render_platform/render/views.hpp>

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace render_toolkit::ssao {

namespace gpu = render_platform::gpu;

/// The depth preprocessing binds five storage textures at once.
inline constexpr std::uint32_t kRequiredStorageTextures = 5;
/// The largest count of a custom level: more samples per side than 16 would
/// need more than the 32 sectors of a slice's mask.
inline constexpr std::uint32_t kMaxCustomCount = 16;

/// Whether a device can run the passes.
bool supports_ssao(const gpu::DeviceLimits& limits) noexcept;

/// The format of the noisy and final visibility textures: r16float when the
/// device can write it from a shader (given its format features), else
/// r32float. The preprocessed depth is always r32float.
gpu::Format ssao_depth_format(VkFormatFeatureFlags r16_float_features) noexcept;

/// The Hilbert-curve index of (x, y) on a 64 x 64 curve (0 to 4095).
std::uint16_t hilbert_index(std::uint32_t x, std::uint32_t y) noexcept;

/// Workgroup counts of the three passes over a W x H viewport.
struct SsaoWorkgroups {
    std::array<std::uint32_t, 2> preprocess_depth{};
    std::array<std::uint32_t, 2> ssao{};
    std::array<std::uint32_t, 2> spatial_denoise{};
    friend bool operator==(const SsaoWorkgroups&, const SsaoWorkgroups&) = default;
};
SsaoWorkgroups ssao_workgroups(std::uint32_t width, std::uint32_t height) noexcept;

/// The first target pixel a view's passes address: its origin rounded down
/// to even coordinates.
Eigen::Vector2i ssao_pixel_origin(const render_platform::render::ExtractedView& view) noexcept;

/// A view's viewport record: the whole target's size and the view's own.
ViewportSize prepare_ssao_view_data(const render_platform::render::ExtractedView& view, const Eigen::Vector2f& target_size) noexcept;

/// The level with both counts limited to 1..16 (only a custom level can
/// leave that range); the second member says whether it was changed.
std::pair<ScreenSpaceAmbientOcclusionQualityLevel, bool> clamp_quality_level(const ScreenSpaceAmbientOcclusionQualityLevel& level);

/// The shader defines of the occlusion pipeline of a level, in order.
std::vector<gpu::ShaderDefine> ssao_defines(const ScreenSpaceAmbientOcclusionQualityLevel& level, bool temporal_jitter,
                                            gpu::Format depth_format);

/// A host-visible uniform buffer of `size` bytes, written through its mapping.
gpu::Buffer ssao_uniform_buffer(gpu::GpuContext& context, std::string label, std::uint64_t size);

/// The view record of the passes (std140, binding 2 of set 1): the inverse
/// projection, the viewport's origin and size in target pixels and the
/// projection's x scale.
struct SsaoViewUniform {
    float view_from_clip[16];
    float viewport[4];
    float projection_00;
    float padding[3];
};
static_assert(sizeof(SsaoViewUniform) == 96);

/// The globals record the occlusion pass reads its frame count from
/// (binding 5 of its set 0).
struct SsaoGlobals {
    float time = 0.0f;
    float delta_time = 0.0f;
    std::uint32_t frame_count = 0;
    std::uint32_t padding = 0;
};
static_assert(sizeof(SsaoGlobals) == 16 && offsetof(SsaoGlobals, frame_count) == 8);

/// One record per view with the component this frame, each at a multiple of
/// the device's uniform offset alignment: the view records and the
/// `ViewportSize` records ("ssao_view_uniforms", "ssao_viewport_size_uniforms").
/// The buffers grow only when a frame has more views than they hold.
struct ViewportSizeUniforms {
    gpu::Buffer views;
    gpu::Buffer viewport_sizes;
    std::uint64_t view_stride = 0;
    std::uint64_t viewport_size_stride = 0;
    std::uint32_t capacity = 0;

    /// Room for `count` records of each kind.
    void reserve(gpu::GpuContext& context, std::uint32_t count);
};

/// Resource: what the passes share on a device, made once. Set 1 of every
/// pass ("ssao_common_bind_group_layout") holds the two samplers, the view
/// record and `ViewportSize`, both at dynamic offsets.
struct SsaoExtPipelines {
    gpu::Format depth_format = gpu::Format::r32_float;
    gpu::BindGroupLayout common_layout;
    gpu::BindGroupLayout preprocess_depth_layout;
    gpu::BindGroupLayout ssao_layout;
    gpu::BindGroupLayout spatial_denoise_layout;
    gpu::Sampler point_clamp_sampler;
    gpu::Sampler linear_clamp_sampler;
    /// "ssao_hilbert_index_lut": 64 x 64 r16uint.
    gpu::Image hilbert_index_lut;
    /// "ssao_globals_buffer": `SsaoGlobals`, written every frame.
    gpu::Buffer globals;
    gpu::PipelineId preprocess_depth_pipeline = 0;
    gpu::PipelineId spatial_denoise_pipeline = 0;

    SsaoExtPipelines(gpu::GpuContext& context, gpu::Format depth_format);
    /// The occlusion pipeline of a level and jitter flag.
    gpu::ComputePipelineDesc specialize(const ScreenSpaceAmbientOcclusionQualityLevel& level, bool temporal_jitter) const;
};

/// One camera's occlusion state: its extracted settings (counts clamped),
/// its textures, the size of its whole target, its "ssao_settings_buffer"
/// (`SsaoSettings`, written every frame) and its records' byte offsets in
/// `ViewportSizeUniforms` this frame.
struct SsaoView {
    ScreenSpaceAmbientOcclusion settings;
    bool temporal_jitter = false;
    gpu::PipelineId pipeline = 0;
    gpu::Buffer settings_buffer;
    std::uint32_t view_uniform_offset = 0;
    std::uint32_t viewport_size_uniform_offset = 0;
    Eigen::Vector2f target_size = Eigen::Vector2f::Zero();
    gpu::Image preprocessed_depth;
    std::array<gpu::ImageView, 5> preprocessed_depth_mips;
    gpu::Image noisy;
    gpu::Image depth_differences;
    gpu::Image result;
    /// Extracted this frame.
    bool active = false;
};

/// Key of an occlusion pipeline: the level's alternative and counts, and jitter.
struct SsaoPipelineKey {
    std::size_t level = 0;
    std::uint32_t slices = 0;
    std::uint32_t samples = 0;
    bool temporal_jitter = false;
    auto operator<=>(const SsaoPipelineKey&) const = default;
};

/// Resource: every camera's state (by entity bits) and the per-view uniform
/// records, shared with the nodes that record the passes; the occlusion
/// pipelines by key, and the frame counter the noise's temporal jitter reads.
struct SsaoViews {
    std::shared_ptr<std::unordered_map<std::uint64_t, SsaoView>> views =
        std::make_shared<std::unordered_map<std::uint64_t, SsaoView>>();
    std::shared_ptr<ViewportSizeUniforms> uniforms = std::make_shared<ViewportSizeUniforms>();
    std::map<SsaoPipelineKey, gpu::PipelineId> pipelines;
    std::uint32_t frame_count = 0;
    /// Cameras already warned about their custom counts.
    std::unordered_set<std::uint64_t> clamped;
};

/// Gives every camera with the component the depth and normal prepasses.
void insert_ssao_prepass_markers(render_platform::app::World& world);
/// Copies each active camera's settings into its state; an inactive camera
/// loses its state, a multisampled one is skipped with an error.
void extract_ssao_settings(render_platform::app::World& world);
/// Pipelines, textures, settings and uniform offsets of the frame and the
/// globals' frame count; "ssao_texture" handed to the deferred lighting as
/// each view's input.
void prepare_ssao(render_platform::app::World& world);

/// Installs the passes when the device supports them; otherwise only the
/// prepass markers, with one warning.
class ScreenSpaceAmbientOcclusionExtPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::ssao
