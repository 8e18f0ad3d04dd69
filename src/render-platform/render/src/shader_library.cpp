/*
 * Adds the shader files embedded in the program to the given shader library.
 */
#include <render_platform/render/render_device.hpp>

#include "embedded_shaders.hpp"


namespace render_platform::render {

void add_render_shaders(gpu::ShaderLibrary& library) {
    add_shader_files(library, detail::embedded_shaders());
}

}  // namespace render_platform::render
