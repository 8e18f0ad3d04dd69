#pragma once

// The bound on texture-like sizes read from files (textures, shadow maps,
// render targets): they size allocations, so they are checked where read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarquen_scene_descriptor::visual {

/// Pixels along one side.
inline constexpr std::uint32_t kMaxTextureSize = 16384;

/// Empty, or "<what> must be within 0..=16384 pixels, got <size>" when the
/// size is negative, above the bound or not a number.
std::optional<std::string> check_texture_size(std::string_view what, float size);
std::optional<std::string> check_texture_size(std::string_view what, std::uint64_t size);

}  // namespace tarquen_scene_descriptor::visual
