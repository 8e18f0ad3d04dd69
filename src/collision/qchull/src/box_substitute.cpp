/*
 * Returns the eight corners of an axis-aligned box around the given points, taking their bounds
 * and then either widening the thin axes or, when no axis has a usable extent, putting a small
 * cube at their middle.
 */
#include "substitutes.hpp"

#include "tolerance.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace qchull::algo::quick_hull::detail {

std::vector<Eigen::Vector3d> box_substitute(std::span<const Eigen::Vector3d> points) {
    Eigen::Vector3d lower = Eigen::Vector3d::Constant(std::numeric_limits<double>::max());
    Eigen::Vector3d upper = Eigen::Vector3d::Constant(-std::numeric_limits<double>::max());
    for (const Eigen::Vector3d& point : points) {
        for (int axis = 0; axis < 3; ++axis) {
            if (point[axis] < lower[axis]) lower[axis] = point[axis];
            if (point[axis] > upper[axis]) upper[axis] = point[axis];
        }
    }
    // With no points the bounds would stay inverted at the extreme doubles, so they collapse to
    // the origin.
    if (points.empty()) lower = upper = Eigen::Vector3d::Zero();

    double reach[3];
    for (int axis = 0; axis < 3; ++axis) reach[axis] = std::fmax(std::abs(lower[axis]), std::abs(upper[axis]));
    const double eps = auto_epsilon(reach[0], reach[1], reach[2]);

    std::optional<double> thinnest;
    for (int axis = 0; axis < 3; ++axis) {
        const double extent = upper[axis] - lower[axis];
        if (std::isfinite(extent) && extent > 1e-6 && (!thinnest || extent < *thinnest)) thinnest = extent;
    }
    // Only axes below the width are stretched, about their middle: with extents 2, 0 and 0.5 and a
    // small eps, thinnest is 0.5, width is 0.05, and just the flat axis grows.
    if (thinnest) {
        const double width = std::fmax(std::fmax(0.1 * *thinnest, 0.01), 200.0 * eps);
        for (int axis = 0; axis < 3; ++axis) {
            if (upper[axis] - lower[axis] < width) {
                const double middle = (lower[axis] + upper[axis]) * 0.5;
                lower[axis] = middle - width * 0.5;
                upper[axis] = middle + width * 0.5;
            }
        }
    } else {
        double half = std::fmax(100.0 * eps, 0.01);
        if (std::isinf(100.0 * eps)) half = 0.01;
        const Eigen::Vector3d middle = (lower + upper) * 0.5;
        lower = middle.array() - half;
        upper = middle.array() + half;
    }

    std::vector<Eigen::Vector3d> corners(8);
    // Bits 0, 1 and 2 of i pick the upper x, y and z: corner 5 has upper x, lower y and upper z.
    for (int i = 0; i < 8; ++i) {
        corners[i] = {(i & 1) ? upper.x() : lower.x(), (i & 2) ? upper.y() : lower.y(),
                      (i & 4) ? upper.z() : lower.z()};
    }
    return corners;
}

}  // namespace qchull::algo::quick_hull::detail
