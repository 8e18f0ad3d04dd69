#pragma once

// The GLSL files of shaders/, compiled into the library at build time.

#include <string_view>
#include <vector>

namespace splat_render::detail {

struct EmbeddedShader {
    std::string_view path;
    std::string_view source;
};

const std::vector<EmbeddedShader>& embedded_shaders();

}  // namespace splat_render::detail
