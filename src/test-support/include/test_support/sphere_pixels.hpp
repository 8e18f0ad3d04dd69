#pragma once

// The pixels of a unit sphere at the origin seen by the default perspective
// camera on the +Z axis looking down -Z, and the linear colour of a pixel of
// an rgba16float image, for the shading tests.

#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace render_platform::render::testing {

inline Eigen::Vector3f hdr_pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    Eigen::half texel[4];
    std::memcpy(texel, image.data.data() + (std::size_t{y} * image.width + x) * 8, sizeof(texel));
    return {static_cast<float>(texel[0]), static_cast<float>(texel[1]), static_cast<float>(texel[2])};
}

/// Calls `check(x, y, n)` for each pixel of a `size` x `size` image from
/// (0, 0, `distance`) whose ray meets the sphere where it faces the camera
/// by more than `min_n_dot_v` (the facets show at the outline), with n the
/// point met (the sphere's normal there); returns how many.
template <class F>
std::size_t for_sphere_points(std::uint32_t size, float distance, float min_n_dot_v, F check) {
    const Eigen::Vector3f eye(0.0f, 0.0f, distance);
    const float tan_half = std::tan(0.5f * PerspectiveProjection{}.fov);
    std::size_t count = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const float ndc_x = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f;
            const float ndc_y = 1.0f - (static_cast<float>(y) + 0.5f) / size * 2.0f;
            const Eigen::Vector3f dir = Eigen::Vector3f(ndc_x * tan_half, ndc_y * tan_half, -1.0f).normalized();
            const float b = eye.dot(dir), disc = b * b - (eye.squaredNorm() - 1.0f);
            if (disc <= 0.0f) continue;
            const Eigen::Vector3f n = (eye + (-b - std::sqrt(disc)) * dir).normalized();
            if (-n.dot(dir) < min_n_dot_v) continue;
            check(x, y, n);
            ++count;
        }
    }
    return count;
}

/// `for_sphere_points` with `check(x, y)`.
template <class F>
std::size_t for_sphere_pixels(std::uint32_t size, float distance, float min_n_dot_v, F check) {
    return for_sphere_points(size, distance, min_n_dot_v, [&](std::uint32_t x, std::uint32_t y, const Eigen::Vector3f&) { check(x, y); });
}

}  // namespace render_platform::render::testing
