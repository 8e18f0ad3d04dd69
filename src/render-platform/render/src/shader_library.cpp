#include <render_platform/render/render_device.hpp>

#include "embedded_shaders.hpp"

#include <string>

namespace render_platform::render {

void add_render_shaders(gpu::ShaderLibrary& library) {
    for (const detail::EmbeddedShader& file : detail::embedded_shaders()) {
        if (library.find(file.path) == nullptr) library.add(std::string(file.path), std::string(file.source));
    }
}

}  // namespace render_platform::render
