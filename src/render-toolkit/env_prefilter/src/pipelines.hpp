#pragma once

#include <render_toolkit/env_prefilter/env_prefilter.hpp>

#include <render_platform/gpu/context.hpp>

namespace render_toolkit::env_prefilter::detail {

/// Adds the shaders to the device's library (files already there are kept) and queues the four pipelines.
EnvPrefilterPipelines queue_pipelines(render_platform::gpu::GpuContext& context);

}  // namespace render_toolkit::env_prefilter::detail
