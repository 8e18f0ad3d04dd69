#pragma once

// Clouds whose right picture is known from inside: square walls of flat,
// nearly opaque splats, one colour per wall, for a camera standing among them.

#include <splat_render/cloud.hpp>

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <cstddef>

namespace splat_render::testing {

/// A wall: its centre, the axis it faces along (0 x, 1 y, 2 z), half its
/// side and its sRGB colour.
struct SplatWall {
    Eigen::Vector3f centre;
    int facing = 0;
    float half_side = 2.0f;
    Eigen::Vector3f color;
};

/// Appends `wall` as splats 0.2 apart, thin along the axis it faces.
inline void add_splat_wall(PlanarGaussian3d& cloud, const SplatWall& wall) {
    constexpr float kSpacing = 0.2f;
    constexpr float kSh0 = 0.28209479177387814f;
    const int u = (wall.facing + 1) % 3, v = (wall.facing + 2) % 3;
    const int steps = static_cast<int>(std::lround(2.0f * wall.half_side / kSpacing));
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            Eigen::Vector3f position = wall.centre;
            position[u] += -wall.half_side + kSpacing * static_cast<float>(i);
            position[v] += -wall.half_side + kSpacing * static_cast<float>(j);
            Eigen::Vector3f scale = Eigen::Vector3f::Constant(0.12f);
            scale[wall.facing] = 0.01f;
            cloud.positions.push_back(position);
            cloud.rotations.push_back(Eigen::Quaternionf::Identity());
            cloud.scales.push_back(scale);
            cloud.opacities.push_back(0.99f);
            for (int c = 0; c < 3; ++c) cloud.sh.push_back((wall.color[c] - 0.5f) / kSh0);
        }
    }
}

/// The six walls of a room at ±2 around the origin, in the order +x, -x,
/// +y, -y, +z, -z: red, cyan, green, magenta, blue, yellow.
inline std::array<SplatWall, 6> room_walls() {
    std::array<SplatWall, 6> walls;
    const std::array<Eigen::Vector3f, 6> colors{Eigen::Vector3f(1, 0, 0), Eigen::Vector3f(0, 1, 1), Eigen::Vector3f(0, 1, 0),
                                                Eigen::Vector3f(1, 0, 1), Eigen::Vector3f(0, 0, 1), Eigen::Vector3f(1, 1, 0)};
    for (std::size_t w = 0; w < 6; ++w) {
        const int axis = static_cast<int>(w / 2);
        walls[w].centre = Eigen::Vector3f::Zero();
        walls[w].centre[axis] = w % 2 == 0 ? 2.0f : -2.0f;
        walls[w].facing = axis;
        walls[w].color = colors[w];
    }
    return walls;
}

/// The room of `room_walls` as one cloud.
inline PlanarGaussian3d splat_room() {
    PlanarGaussian3d cloud;
    for (const SplatWall& wall : room_walls()) add_splat_wall(cloud, wall);
    return cloud;
}

/// The index in `colors` of the colour nearest the 8-bit `rgb`.
template <std::size_t N>
std::size_t nearest_color(const std::array<Eigen::Vector3f, N>& colors, const Eigen::Vector3f& rgb) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < N; ++k) {
        if ((colors[k] * 255.0f - rgb).squaredNorm() < (colors[best] * 255.0f - rgb).squaredNorm()) best = k;
    }
    return best;
}

}  // namespace splat_render::testing
