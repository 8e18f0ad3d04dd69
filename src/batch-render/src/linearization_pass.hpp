#pragma once

// The linearisation pass on the render step's device: the five pipelines,
// and per output record a target holding its storage buffer, its images and
// its uniform. Targets keep references to all three, so a target of an
// earlier build dispatched after the outputs were released still reads
// live images.

#include <batch_render/linearization.hpp>
#include <batch_render/types.hpp>

#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace batch_render::detail {

struct LinearizationTarget {
    render_platform::gpu::Buffer buffer;
    std::optional<render_platform::gpu::Image> color;
    std::optional<render_platform::gpu::Image> depth;
    /// The record's `LinearizationUniform`.
    render_platform::gpu::Buffer parameters;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    types::BatchRenderMode mode = types::BatchRenderMode::Rgb;
    std::uint32_t tiles_per_side = 1;
    std::uint32_t tile_width = 0, tile_height = 0;
    /// Of the world-major layout in `buffer`.
    std::uint64_t bytes = 0;
};

class LinearizationPipeline {
public:
    explicit LinearizationPipeline(render_platform::gpu::GpuContext& context);

    /// Records the dispatch of one target; false while its pipeline is not ready.
    bool record(render_platform::gpu::CommandRecorder& commands, const LinearizationTarget& target);
    render_platform::gpu::PipelineId pipeline(types::BatchRenderMode mode) const noexcept {
        return pipelines_[static_cast<std::size_t>(mode)];
    }

private:
    render_platform::gpu::GpuContext* context_;
    render_platform::gpu::BindGroupLayout color_f32_layout_;
    render_platform::gpu::BindGroupLayout color_u32_layout_;
    render_platform::gpu::BindGroupLayout depth_f32_layout_;
    render_platform::gpu::BindGroupLayout color_depth_f32_layout_;
    render_platform::gpu::BindGroupLayout para_layout_;
    std::array<render_platform::gpu::PipelineId, 5> pipelines_{};
};

/// What the pass dispatches (a resource).
struct LinearizationState {
    /// Into `ComputeStorageBuffer`.
    std::vector<LinearizationTarget> targets;
    /// Into the host's `ComputeReadbackBuffers`.
    std::vector<LinearizationTarget> cpu_targets;
    std::optional<std::uint32_t> generation;
    std::optional<std::uint32_t> cpu_generation;
    std::vector<render_platform::app::AssetId<render_platform::render::ShaderStorageBuffer>> cpu_buffers;
};

/// A target over `buffer` for `record`; none when a GPU image of the record is missing.
std::optional<LinearizationTarget> make_target(render_platform::app::World& world, const types::BatchRenderImage& record,
                                               render_platform::gpu::Buffer buffer);

void prepare_io_bind_group(render_platform::app::World& world);
void prepare_read_back_io_bind_group(render_platform::app::World& world);
void linearization_compute(render_platform::app::World& world);

}  // namespace batch_render::detail
