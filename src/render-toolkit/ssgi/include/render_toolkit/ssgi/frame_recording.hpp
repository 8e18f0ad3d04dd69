#pragma once

// Records a view's frame of the effect, step by step, into the view frame's
// command recorder: each compute pass binds its pipeline, its group 0, the
// common group with the view's offsets (the bilateral passes also their
// denoise record) and dispatches directly or from the compaction's
// arguments; the barrier helper orders each pass after the writes it reads.

#include <render_toolkit/ssgi/bind_groups.hpp>
#include <render_toolkit/ssgi/frame_preparation.hpp>
#include <render_toolkit/ssgi/frame_steps.hpp>
#include <render_toolkit/ssgi/pipelines.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/frame.hpp>

#include <array>
#include <cstdint>
#include <span>

namespace render_toolkit::ssgi {

/// What the steps read and write besides the view's own textures and buffers.
struct SsgiFrameSources {
    const ScreenSpaceGiPipelines& pipelines;
    const ScreenSpaceGiBindGroups& groups;
    const ScreenSpaceGiResources& resources;
    /// The view frame's products, target-sized.
    const gpu::Image& depth;
    const gpu::Image& previous_depth;
    const gpu::Image& prepass_normals;
    const gpu::Image& motion_vectors;
    const gpu::Image& gbuffer;
    /// The common group's four record buffers, in binding order.
    std::array<const gpu::Buffer*, 4> records;
    const gpu::Buffer& denoise_params;
    std::span<const std::uint32_t> denoise_offsets;
};

/// Every group a step binds is made (a null group means the view frame lacked its input).
bool ssgi_groups_complete(const ScreenSpaceGiBindGroups& groups) noexcept;

/// Records `steps` for one view; false (nothing recorded) while a pipeline is not ready.
bool record_screen_space_gi(gpu::GpuContext& context, gpu::CommandRecorder& r, std::span<const SsgiStep> steps,
                            const SsgiFrameSources& sources);

}  // namespace render_toolkit::ssgi

namespace render_toolkit::ssgi {

/// Hands each view's results to deferred lighting (`DeferredLightingInputs`)
/// when its frame will be recorded: the pipelines ready and the camera
/// drawing every product the passes read (depth with last frame's, normals,
/// motion vectors, the G-buffer). Other views get no input and are lit
/// without the effect.
void hand_over_ssgi_results(render_platform::app::World& world);

}  // namespace render_toolkit::ssgi
