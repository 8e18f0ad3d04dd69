/*
 * Adds the embedded shaders to the library, which ScreenSpaceGiPipelines searches before it queues
 * each pipeline.
 */
#include <render_toolkit/ssgi/shader_files.hpp>

#include "embedded_shaders.hpp"

#include <render_platform/render/render_device.hpp>

namespace render_toolkit::ssgi {

void add_ssgi_shader_files(render_platform::gpu::ShaderLibrary& library) {
    render_platform::render::add_shader_files(library, detail::embedded_shaders());
}

}  // namespace render_toolkit::ssgi
