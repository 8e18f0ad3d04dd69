#include "shader_library.hpp"

#include "embedded_shaders.hpp"

#include <render_platform/render/render_device.hpp>

#include <string>

namespace basic_render::detail {

void add_shaders(render_platform::gpu::ShaderLibrary& library) {
    render_platform::render::add_render_shaders(library);
    for (const EmbeddedShader& file : embedded_shaders()) {
        if (library.find(file.path) == nullptr) library.add(std::string(file.path), std::string(file.source));
    }
}

}  // namespace basic_render::detail
