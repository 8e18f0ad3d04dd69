#pragma once

// Tangent-space normal maps for the shading tests, as rgba16float texels so
// that they decode exactly, and what a shader decodes from them.

#include <render_platform/render/image.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <cstring>
#include <vector>

namespace render_platform::render::testing {

/// One row of texels, each a unit normal encoded as n / 2 + 1/2.
inline Image normal_texture(const std::vector<Eigen::Vector3f>& normals) {
    std::vector<std::uint8_t> bytes(normals.size() * 8);
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const Eigen::Vector3f encoded = normals[i].normalized() * 0.5f + Eigen::Vector3f::Constant(0.5f);
        const Eigen::half texel[4] = {Eigen::half(encoded.x()), Eigen::half(encoded.y()), Eigen::half(encoded.z()), Eigen::half(1.0f)};
        std::memcpy(bytes.data() + i * 8, texel, 8);
    }
    return Image::from_pixels(static_cast<std::uint32_t>(normals.size()), 1, TextureFormat::rgba16_float, std::move(bytes));
}

/// What the shader reads back from a texel of `normal_texture`: texel * 2 - 1.
inline Eigen::Vector3f decoded_normal(const Eigen::Vector3f& normal) {
    const Eigen::Vector3f encoded = normal.normalized() * 0.5f + Eigen::Vector3f::Constant(0.5f);
    Eigen::Vector3f out;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(Eigen::half(encoded[i])) * 2.0f - 1.0f;
    return out;
}

}  // namespace render_platform::render::testing
