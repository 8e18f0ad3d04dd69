#pragma once

// The post-resolve pass: one full-screen triangle that turns a camera's
// render product into its view target, so that whatever shows or reads the
// camera sees a colour image. Segmentation ids become a colour per id
// (colourful) or id / 255 in red (plain); the stored device depth goes into
// red; a batch camera's colour image is copied. Texels are read without
// filtering, so a product smaller than the target repeats its texels.

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <array>
#include <cstdint>
#include <map>

namespace basic_render::resolve {

/// In segmentation mode, 0 picks the colourful resolve and 1 the plain one
/// (a camera component).
struct ViewResolveKey {
    std::uint8_t value = 0;
};

/// The four resolves, in the order of their pipelines.
enum class ResolveKind : std::uint8_t { segmentation_colorful = 0, segmentation = 1, depth = 2, rgba = 3 };

/// The pipelines of the pass on one device: per target format the four
/// resolves, labelled "... HDR" for an rgba16float target and "... LDR"
/// otherwise.
class PostResolvePassPipeline {
public:
    explicit PostResolvePassPipeline(render_platform::gpu::GpuContext& context);

    /// Queues (once) and builds the pipelines of a target format.
    void prepare(render_platform::gpu::Format target_format);
    /// Records the pass "Post Resolve Pass" from `product` (r32uint for the
    /// segmentation resolves, d32 for depth, a colour image for rgba) into
    /// `target`, cleared first; false and nothing recorded while the
    /// pipeline is not ready.
    bool record(render_platform::gpu::CommandRecorder& commands, ResolveKind kind, const render_platform::gpu::Image& product,
                const render_platform::gpu::Image& target);

private:
    render_platform::gpu::GpuContext* context_;
    render_platform::gpu::BindGroupLayout segmentation_layout_;
    render_platform::gpu::BindGroupLayout depth_layout_;
    render_platform::gpu::BindGroupLayout rgba_layout_;
    render_platform::gpu::Sampler sampler_;
    std::map<render_platform::gpu::Format, std::array<render_platform::gpu::PipelineId, 4>> ids_;
};

/// Clamp to edge, nearest filtering, level of detail 0 to 32: the sampler of
/// every pass here that reads a texel without filtering it.
render_platform::gpu::SamplerDesc nearest_sampler();

/// The radical inverse of `index` in `base`, in 32-bit floats, as the
/// colourful resolve computes it.
float halton(std::uint32_t index, std::uint32_t base) noexcept;

}  // namespace basic_render::resolve
