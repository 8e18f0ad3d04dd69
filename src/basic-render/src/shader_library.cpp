/*
 * Registers the render step's shaders and then this component's embedded ones in the library that
 * pipelines later compile from.
 */
#include "shader_library.hpp"

#include "embedded_shaders.hpp"

#include <render_platform/render/render_device.hpp>

namespace basic_render::detail {

void add_shaders(render_platform::gpu::ShaderLibrary& library) {
    render_platform::render::add_render_shaders(library);
    render_platform::render::add_shader_files(library, embedded_shaders());
}

}  // namespace basic_render::detail
