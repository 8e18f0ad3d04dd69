#pragma once

// What the effect shares on a device, made once: the fifteen bind group
// layouts (from descriptors that the bind groups are made from too), the
// twenty-one compute pipelines, the point-clamp sampler, the blue-noise
// image and the depth pyramid's format. Layouts and pipelines are keyed by
// their descriptors: two pipelines are labelled "ssr_pipeline" and two
// layouts "ssgi_hi_z_bind_group_layout".

#include <render_toolkit/ssgi/layout_names.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>

#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace render_toolkit::ssgi {

namespace gpu = render_platform::gpu;

/// The depth pyramid's first pass binds five storage textures at once.
inline constexpr std::uint32_t kRequiredStorageTextures = 5;

/// Whether a device can run the passes.
bool supports_ssgi(const gpu::DeviceLimits& limits) noexcept;

/// The depth pyramid's format: r32float when the device can write it from a
/// shader (given its format features), else r16float.
gpu::Format depth_pyramid_format(VkFormatFeatureFlags r32_float_features) noexcept;

/// What a shader sees at a binding.
enum class SsgiBindingKind : std::uint8_t {
    sampler,
    dynamic_uniform,
    float_texture,
    unfilterable_float_texture,
    depth_texture,
    uint_texture,
    storage_texture,
    read_only_storage_buffer,
    read_write_storage_buffer,
};

/// One binding of a layout, in binding order: the shader's name for it, its
/// kind, the format of a storage texture and the minimum size of a buffer.
struct SsgiBindingEntry {
    std::string_view name;
    SsgiBindingKind kind = SsgiBindingKind::float_texture;
    std::optional<gpu::Format> format;
    std::uint64_t min_binding_size = 0;
    friend bool operator==(const SsgiBindingEntry&, const SsgiBindingEntry&) = default;
};

struct SsgiLayoutDescriptor {
    std::string_view label;
    std::vector<SsgiBindingEntry> entries;
    friend bool operator==(const SsgiLayoutDescriptor&, const SsgiLayoutDescriptor&) = default;
};

/// The layouts, in the order of `layout_descriptors`.
enum class SsgiLayout : std::uint8_t {
    RENDER_TOOLKIT_SSGI_LAYOUT_GROUPS,
    denoise,
    denoise_dynamic,
    upsample,
    tile_compact,
    indirect_args,
};
inline constexpr std::size_t kSsgiLayoutCount = 15;

/// The fifteen descriptors; the depth pyramid's storage entries have format `pyramid`.
std::array<SsgiLayoutDescriptor, kSsgiLayoutCount> ssgi_layout_descriptors(gpu::Format pyramid);

/// The Vulkan form of a descriptor: every entry a single compute binding.
std::vector<gpu::BindingLayoutEntry> binding_layout_entries(const SsgiLayoutDescriptor& descriptor);

/// The pipelines, in the order the resource keeps them.
enum class SsgiPipeline : std::uint8_t {
    depth_pyramid,
    depth_pyramid_additional,
    surface_tags,
    prepare,
    mirror_reflection_trace,
    glossy_reflection_trace,
    mirror_spatial,
    glossy_spatial,
    indirect_spatial,
    indirect_trace,
    indirect_temporal,
    mirror_temporal,
    glossy_temporal,
    indirect_bilateral,
    mirror_bilateral,
    glossy_bilateral,
    upsample,
    mirror_compaction,
    glossy_compaction,
    indirect_compaction,
    indirect_arguments,
};
inline constexpr std::size_t kSsgiPipelineCount = 21;

/// One pipeline: its label, shader file (path in the shader library), entry
/// point (a label only: a GLSL file has one `main`), boolean defines and
/// layouts by group.
struct SsgiPipelineDescriptor {
    SsgiPipeline pipeline = SsgiPipeline::depth_pyramid;
    std::string_view label;
    std::string_view shader;
    std::string_view entry_point;
    std::vector<std::string_view> defines;
    std::vector<SsgiLayout> groups;
};

/// The twenty-one pipelines in the order they are queued; those of the
/// depth pyramid carry `USE_R16FLOAT` exactly when `pyramid` is r16float.
std::vector<SsgiPipelineDescriptor> ssgi_pipeline_descriptors(gpu::Format pyramid);

/// Queues a compute pipeline with `label`, the layouts by group, no push
/// constants, and each define set to true; returns its id. `entry_point`
/// names the pass only.
gpu::PipelineId queue_ssgi_compute_pipeline(gpu::PipelineCache& cache, std::string_view label,
                                            std::span<const gpu::BindGroupLayout> layouts, std::string_view shader,
                                            std::span<const std::string_view> defines, std::string_view entry_point);

/// The point-clamp sampler: nearest filtering, clamped, levels 0 to 32.
gpu::SamplerDesc point_clamp_sampler_desc();

/// Resource: made once when the effect is installed.
struct ScreenSpaceGiPipelines {
    std::array<SsgiLayoutDescriptor, kSsgiLayoutCount> layout_descriptors;
    std::array<gpu::BindGroupLayout, kSsgiLayoutCount> layouts;
    /// "blue_noise.png": rgba8unorm, linear, one mip.
    gpu::Image blue_noise;
    gpu::Sampler point_clamp_sampler;
    /// None for a pipeline whose shader is not in the device's shader
    /// library: the effect is not available until it is.
    std::array<std::optional<gpu::PipelineId>, kSsgiPipelineCount> pipelines;
    gpu::Format depth_pyramid_format = gpu::Format::r32_float;

    /// Queues the pipelines whose shaders are in `context`'s library.
    ScreenSpaceGiPipelines(gpu::GpuContext& context, gpu::Format pyramid);

    const gpu::BindGroupLayout& layout(SsgiLayout which) const noexcept { return layouts[static_cast<std::size_t>(which)]; }
    std::optional<gpu::PipelineId> pipeline(SsgiPipeline which) const noexcept {
        return pipelines[static_cast<std::size_t>(which)];
    }
    /// Every pipeline queued and compiled: only then are the passes recorded.
    bool ready(const gpu::PipelineCache& cache) const;
};

}  // namespace render_toolkit::ssgi
