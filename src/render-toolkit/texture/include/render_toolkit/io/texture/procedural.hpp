#pragma once

// Procedural textures: radial gradients, checkers and flat colours with an
// optional edge or cross mark, and gradient or flat skyboxes. Pixels are
// sRGB-encoded RGBA8; a colour channel v becomes trunc(clamp(v * 255, 0, 255)).

#include <render_platform/render/image.hpp>
#include <tarquen_scene_descriptor/visual/texture.hpp>

#include <cstdint>
#include <vector>

namespace render_toolkit::io::texture {

enum class ProceduralKind : std::uint8_t { Gradient, Checker, Flat };

/// The image of a procedural texture: a cube for a `Skybox` gradient or flat
/// texture, else 2D (BC3 when `compress` and both sides reach 16). Throws
/// `TextureError` for what cannot be made: a side of no pixels or above
/// 16384, a checker below 2 x 2, a skybox whose height is not six times its
/// width, a gradient or flat texture of an environment or probe type.
render_platform::render::Image create_procedural_image(const tarquen_scene_descriptor::visual::BuildinAttr& attr, ProceduralKind kind,
                                                       tarquen_scene_descriptor::visual::TextureType type, bool gen_mipmaps,
                                                       bool compress);

/// The colour byte of a channel value (NaN gives 0).
std::uint8_t colour_byte(float value) noexcept;

}  // namespace render_toolkit::io::texture
