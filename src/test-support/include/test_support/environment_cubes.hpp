#pragma once

// Environment cubes for the lighting tests: one linear colour per face
// (+X, -X, +Y, -Y, +Z, -Z), rgba32float, one level.

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/image.hpp>

#include <render_platform/app/assets.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace render_platform::render::testing {

inline Image face_colour_cube(const std::array<Eigen::Vector3f, 6>& faces, std::uint32_t side = 4) {
    std::vector<float> texels;
    texels.reserve(std::size_t{6} * side * side * 4);
    for (const Eigen::Vector3f& colour : faces) {
        for (std::uint32_t i = 0; i < side * side; ++i) texels.insert(texels.end(), {colour.x(), colour.y(), colour.z(), 1.0f});
    }
    std::vector<std::uint8_t> bytes(texels.size() * sizeof(float));
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    Image image;
    image.width = image.height = side;
    image.format = TextureFormat::rgba32_float;
    image.data = std::move(bytes);
    image.array_layers = 6;
    image.view = TextureViewDimension::cube;
    return image;
}

inline Image constant_cube(const Eigen::Vector3f& colour) {
    return face_colour_cube({colour, colour, colour, colour, colour, colour});
}

/// An environment map light of the two cubes at `intensity`.
inline EnvironmentMapLight environment_light(app::Assets<Image>& images, Image diffuse, Image specular, float intensity) {
    return EnvironmentMapLight{images.add(std::move(diffuse)), images.add(std::move(specular)), intensity, Eigen::Quaternionf::Identity()};
}

}  // namespace render_platform::render::testing
