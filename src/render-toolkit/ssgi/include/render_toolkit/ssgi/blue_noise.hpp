#pragma once

// "blue_noise.png", compiled into the library: four independent 64 x 64
// blue-noise masks, one per RGBA channel, each taking the levels 0 to 254
// about equally often (made by blue_noise/make_blue_noise.py).

#include <cstdint>
#include <span>

namespace render_toolkit::ssgi {

inline constexpr std::uint32_t kBlueNoiseSize = 64;

/// The PNG file's bytes.
std::span<const std::uint8_t> blue_noise_png() noexcept;

}  // namespace render_toolkit::ssgi
