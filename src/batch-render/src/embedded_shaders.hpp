#pragma once

// The GLSL files of shader/, compiled into the library at build time.

#include <string_view>
#include <vector>

namespace batch_render::detail {

struct EmbeddedShader {
    std::string_view path;
    std::string_view source;
};

const std::vector<EmbeddedShader>& embedded_shaders();

}  // namespace batch_render::detail
