/*
 * Looks the sub-pixel offset up in a fixed table that repeats every eight frames.
 */
#include <render_toolkit/taa/taa_plugin.hpp>

#include <array>

namespace render_toolkit::taa {

Eigen::Vector2f taa_jitter(std::uint64_t frame_count) noexcept {
    static const std::array<Eigen::Vector2f, 8> kPoints = {
        Eigen::Vector2f(0.0f, 0.0f),
        Eigen::Vector2f(0.0f, -1.0f / 6.0f),
        Eigen::Vector2f(-1.0f / 4.0f, 1.0f / 6.0f),
        Eigen::Vector2f(1.0f / 4.0f, -7.0f / 18.0f),
        Eigen::Vector2f(-3.0f / 8.0f, -1.0f / 18.0f),
        Eigen::Vector2f(1.0f / 8.0f, 5.0f / 18.0f),
        Eigen::Vector2f(-1.0f / 8.0f, -5.0f / 18.0f),
        Eigen::Vector2f(3.0f / 8.0f, 1.0f / 18.0f),
    };
    // The remainder keeps the index inside the table: frame 11 takes entry 3, (1/4, -7/18), and
    // frame 8 is back at the origin.
    return kPoints[frame_count % kPoints.size()];
}

}  // namespace render_toolkit::taa
