#pragma once

// Colour encodings.

#include <algorithm>
#include <cmath>

namespace render_platform::render {

/// A linear channel in [0, 1] (clamped) encoded with the sRGB curve.
inline float srgb_encode(float linear) noexcept {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

/// An sRGB-encoded channel in [0, 1] (clamped) decoded to linear.
inline float srgb_decode(float encoded) noexcept {
    const float c = std::clamp(encoded, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace render_platform::render
