#pragma once

// The shader side of `Tonemapping`: "render/tonemapping.glsl" picks its
// curve by one define.

#include <render_platform/render/camera_settings.hpp>

namespace render_platform::render {

/// The TONEMAP_METHOD_* define of a curve; none for an operator value
/// outside the five curves.
const char* tonemap_method_define(Tonemapping tonemapping) noexcept;

}  // namespace render_platform::render
