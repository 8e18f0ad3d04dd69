#pragma once

// The GPU device of the render step (a resource), present when a device
// could be opened.

#include <render_platform/render/image.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/shader.hpp>

#include <memory>
#include <optional>
#include <string>

namespace render_platform::render {

struct RenderDevice {
    std::shared_ptr<gpu::GpuContext> context;
};

/// Puts the render step's GLSL files ("render/view.glsl",
/// "render/pbr_shading.glsl", ...) into a device's shader library, for later
/// passes that include them; files already there are kept.
void add_render_shaders(gpu::ShaderLibrary& library);

/// Puts embedded files (each with a `path` and a `source`) into a device's
/// shader library; files already there are kept.
template <class Files>
void add_shader_files(gpu::ShaderLibrary& library, const Files& files) {
    for (const auto& file : files) {
        if (library.find(file.path) == nullptr) library.add(std::string(file.path), std::string(file.source));
    }
}

/// None for a store format the GPU layer has no format for.
std::optional<gpu::Format> to_gpu_format(TextureFormat format) noexcept;
/// The store's format of a GPU format.
TextureFormat format_from_gpu(gpu::Format format) noexcept;

}  // namespace render_platform::render
