#pragma once

#include <render_platform/gpu/shader.hpp>

namespace basic_render::detail {

/// Puts this component's GLSL files, and the render step's they include,
/// into a device's shader library.
void add_shaders(render_platform::gpu::ShaderLibrary& library);

}  // namespace basic_render::detail
