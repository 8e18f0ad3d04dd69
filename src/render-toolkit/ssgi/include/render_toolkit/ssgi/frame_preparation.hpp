#pragma once

// Each frame, every SSGI camera's sanitized settings, its settings and
// sampling records in dynamic uniform buffers, and its fifteen working
// textures and five buffers. The textures are the view's own and kept while
// their descriptors hold, so the three history textures carry one camera's
// light to its own next frame, never to another camera of the same size.

#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/ssgi/view_bind_groups.hpp>

#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace render_toolkit::ssgi {

namespace gpu = render_platform::gpu;

using Size2 = Eigen::Matrix<std::uint32_t, 2, 1>;

/// A view's sizes in physical pixels: its viewport, its target, the traced
/// size (the viewport over the scale, rounded up, at least 1) and the depth
/// pyramid's (the viewport rounded up to a multiple of 64, at least 64).
struct SsgiViewSizes {
    Size2 viewport{0, 0};
    Size2 target{0, 0};
    Size2 traced{0, 0};
    Size2 pyramid{0, 0};
    friend bool operator==(const SsgiViewSizes&, const SsgiViewSizes&) = default;
};
SsgiViewSizes ssgi_view_sizes(const Size2& viewport, const Size2& target, std::uint32_t resolution_scale) noexcept;

/// The working textures, in the order of `ssgi_texture_descs`.
enum class SsgiTexture : std::uint8_t {
    hierarchical_depth,
    hierarchical_normal,
    temp,
    reflection,
    reflection_pdf,
    noisy,
    reflection_noisy,
    prev_indirect,
    prev_reflection,
    radiance,
    ssgi,
    prev_radiance,
    ssao,
    surface_tags,
    surface_guide,
};
inline constexpr std::size_t kSsgiTextureCount = 15;

/// The working buffers, in the order of `ssgi_buffer_descs`.
enum class SsgiBuffer : std::uint8_t { extract_tags, ray_list, denoise_tile_list, ray_counter, indirect_args };
inline constexpr std::size_t kSsgiBufferCount = 5;

std::array<gpu::ImageDesc, kSsgiTextureCount> ssgi_texture_descs(const SsgiViewSizes& sizes, gpu::Format depth_pyramid_format);
std::array<gpu::BufferDesc, kSsgiBufferCount> ssgi_buffer_descs(const SsgiViewSizes& sizes);

/// A view's textures and buffers of this frame.
struct ScreenSpaceGiResources {
    SsgiViewSizes sizes;
    std::array<gpu::Image, kSsgiTextureCount> textures;
    std::array<gpu::Buffer, kSsgiBufferCount> buffers;

    const gpu::Image& texture(SsgiTexture which) const noexcept { return textures[static_cast<std::size_t>(which)]; }
    const gpu::Buffer& buffer(SsgiBuffer which) const noexcept { return buffers[static_cast<std::size_t>(which)]; }
};

/// This frame's resources of a view: a texture of `previous` is kept while
/// its descriptor is unchanged and a buffer while its byte count is; the
/// others are made anew.
ScreenSpaceGiResources prepare_resources(gpu::GpuContext& context, const SsgiViewSizes& sizes, gpu::Format depth_pyramid_format,
                                         const ScreenSpaceGiResources* previous);

/// Records of one kind in a dynamic uniform buffer, at the device's offset
/// alignment; the buffer grows when the records outgrow it.
class DynamicUniformRecords {
public:
    DynamicUniformRecords(std::string_view label, std::uint64_t record_size, std::uint64_t alignment);
    void clear() noexcept { writer_.clear(); }
    /// Appends a record; returns its dynamic offset.
    std::uint32_t push(std::span<const std::byte> record) { return writer_.push(record); }
    /// Copies the records to the GPU.
    void upload(gpu::GpuContext& context);
    const gpu::Buffer& buffer() const noexcept { return buffer_; }
    std::uint64_t stride() const noexcept { return writer_.stride(); }

private:
    std::string_view label_;
    gpu::DynamicUniformWriter writer_;
    gpu::Buffer buffer_;
};

/// Resource: every view's settings record (64 bytes).
struct SsgiSettingsUniforms {
    DynamicUniformRecords records;
    explicit SsgiSettingsUniforms(std::uint64_t alignment);
};

/// Resource: every view's `SampleData` (24 bytes), and the sampling state of
/// each view, forgotten when the view drops out.
struct SampleDataBuffer {
    DynamicUniformRecords records;
    std::unordered_map<std::uint64_t, SampleData> states;
    explicit SampleDataBuffer(std::uint64_t alignment);
};

struct SsgiSettingsUniformOffset {
    std::uint32_t offset = 0;
};
struct SampleDataUniformOffset {
    std::uint32_t offset = 0;
};

/// The render-world side of one camera carrying the settings.
struct SsgiView {
    /// The extracted, sanitized settings with this frame's sizes; none while
    /// the camera is inactive.
    std::optional<ScreenSpaceGlobalIllumination> settings;
    std::optional<SsgiSettingsUniformOffset> settings_offset;
    std::optional<SampleDataUniformOffset> sample_data_offset;
    std::optional<ScreenSpaceGiResources> resources;
    std::optional<SsgiViewBindings> bindings;
    /// This frame's groups; none while the view frame lacks their inputs.
    std::optional<ScreenSpaceGiBindGroups> bind_groups;
};

/// Resource: the render-world side of every camera (by entity bits),
/// shared with the node that records the passes.
struct SsgiViews {
    std::shared_ptr<std::unordered_map<std::uint64_t, SsgiView>> views =
        std::make_shared<std::unordered_map<std::uint64_t, SsgiView>>();
};

/// Gives every camera with the settings the depth and normal prepasses.
void insert_ssgi_prepass_markers(render_platform::app::World& world);
/// Mirrors the settings' owners into `SsgiViews`: an entry per entity
/// carrying them, none for the others.
void sync_ssgi_views(render_platform::app::World& world);
/// Copies each 3D camera's sanitized settings into its entry; an inactive
/// camera's are removed. A camera without an entry is an internal error.
void extract_ssgi_data(render_platform::app::World& world);
/// Each view's sizes into its settings, and the settings record.
void prepare_ssgi_data(render_platform::app::World& world);
/// Each view's sampling record of this frame.
void prepare_sample_data(render_platform::app::World& world);
/// Each view's textures and buffers.
void prepare_screen_space_buffer(render_platform::app::World& world);

}  // namespace render_toolkit::ssgi
