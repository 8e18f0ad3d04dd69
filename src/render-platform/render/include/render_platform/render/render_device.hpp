#pragma once

// The GPU device of the render step (a resource), present when a device
// could be opened.

#include <render_platform/render/image.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>

#include <memory>
#include <optional>

namespace render_platform::render {

struct RenderDevice {
    std::shared_ptr<gpu::GpuContext> context;
};

/// None for a store format the GPU layer has no format for.
std::optional<gpu::Format> to_gpu_format(TextureFormat format) noexcept;
/// The store's format of a GPU format; compressed formats have none and read as rgba8unorm.
TextureFormat format_from_gpu(gpu::Format format) noexcept;

}  // namespace render_platform::render
