/*
 * Maps a beam index to a ray direction for grid and ring scan patterns, with beams starting at the
 * sensor's origin.
 */
#include "rararerud_sensors/low/lidar/pattern.hpp"

#include <tarquen_math/angles.hpp>

#include <cmath>

namespace rararerud_sensors::low::lidar {

// Needs n of at least 1. A full turn divides by n so the last beam does not repeat the first: -180
// to 180 with n = 4 gives -180, -90, 0, 90. A narrower range includes both ends: -45 to 45 with n
// = 3 gives -45, 0, 45.
float pattern_angle(std::array<float, 2> range, std::uint64_t n, std::uint64_t k) {
    const auto [a0, a1] = range;
    if (n == 1) return (a0 + a1) * 0.5f;
    const float d = std::abs(a1 - a0) >= 360.0f ? static_cast<float>(n) : static_cast<float>(n - 1);
    return a0 + (a1 - a0) * (static_cast<float>(k) / d);
}

// Angles are in degrees. Zero azimuth and elevation point along +z, azimuth 90 along +x and
// elevation 90 along +y.
Eigen::Vector3f beam_direction(float az, float el) {
    const float a = az * tarquen_math::kDegree;
    const float e = el * tarquen_math::kDegree;
    return Eigen::Vector3f(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)).normalized();
}

Beam GridBeamProvider::beam(std::uint64_t index) const {
    // Beams run through one column before the next: with 3 rows, index 7 is column 2, row 1.
    const std::uint64_t column = index / vscan_;
    const std::uint64_t row = index % vscan_;
    return {Eigen::Vector3f::Zero(),
            beam_direction(pattern_angle(hrange_, hscan_, column), pattern_angle(vrange_, vscan_, row))};
}

Beam RingsBeamProvider::beam(std::uint64_t index) const {
    const std::uint64_t rings = elevations_.size();
    return {Eigen::Vector3f::Zero(),
            beam_direction(pattern_angle(hrange_, hscan_, index / rings), elevations_[index % rings])};
}

}  // namespace rararerud_sensors::low::lidar
