#pragma once

// The GPU side of one prefilter run, step by step: `env_prefilter_pass`
// records every step into one frame; the benchmark times them one by one.

#include <render_toolkit/env_prefilter/env_prefilter.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <cstdint>

namespace render_toolkit::env_prefilter {

/// Adds the shaders to the device's library (files already there are kept),
/// makes the layouts and queues the four pipelines.
EnvPrefilterPipelines queue_env_prefilter_pipelines(render_platform::gpu::GpuContext& context);

/// "env_prefilter_sampler": linear in all three filters, clamped to the edge, levels 0 to 32.
render_platform::gpu::Sampler create_env_prefilter_sampler(render_platform::gpu::GpuContext& context);

/// The GPU images of one entry: the equirectangular source and the two target cubes.
struct PrefilterImages {
    render_platform::gpu::Image source;
    render_platform::gpu::Image diffuse;
    render_platform::gpu::Image specular;
};

/// Records the run into frames; the pipelines must be ready. Holds the
/// 256² intermediate cube of five levels, released with the run.
class PrefilterRun {
public:
    PrefilterRun(render_platform::gpu::GpuContext& context, const EnvPrefilterPipelines& pipelines,
                 render_platform::gpu::Sampler sampler, PrefilterImages images);

    /// Every step below in order.
    void record(render_platform::gpu::Frame& frame);
    /// Level 0 of the intermediate cube from the source, then its mip chain.
    void record_intermediate(render_platform::gpu::Frame& frame);
    /// The diffuse cube from the intermediate cube.
    void record_diffuse(render_platform::gpu::Frame& frame);
    /// Level `mip` of the specular cube, for perceptual roughness 0.25 × `mip`.
    void record_specular(render_platform::gpu::Frame& frame, std::uint32_t mip);

private:
    void convolve(render_platform::gpu::CommandRecorder& commands, const render_platform::gpu::Image& target,
                  render_platform::gpu::PipelineId pipeline, const char* label, std::uint32_t mip, float roughness);

    render_platform::gpu::GpuContext& context_;
    const EnvPrefilterPipelines& pipelines_;
    render_platform::gpu::Sampler sampler_;
    PrefilterImages images_;
    render_platform::gpu::Image intermediate_;
};

}  // namespace render_toolkit::env_prefilter
