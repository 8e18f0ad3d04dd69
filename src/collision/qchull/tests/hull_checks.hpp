/*
 * Supplies the hull tests with settings, repeatable point sets and one geometric check that needs
 * no expected answer. The check reads each face through `run`, compares it with its stored plane
 * and the input points, and gathers directed edges across all faces to judge whether the surface
 * closes.
 */
#pragma once

#include "qchull/algo/quick_hull/convex_hull.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <map>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace qchull_test {

using qchull::algo::quick_hull::ConvexHull;

/// Settings as the mesh front end fills them.
inline qchull::algo::quick_hull::QuickHullParams default_params() {
    qchull::algo::quick_hull::QuickHullParams params;
    params.distance_tolerance = params.unused_tolerance = params.flatness_tolerance = params.outside_tolerance =
        2.220446049250313e-13;
    params.max_faces = 8191;
    // With this on, the tolerance also follows the size of the coordinates.
    params.auto_tolerance = true;
    return params;
}

// Bits 0, 1 and 2 of i choose x, y and z, so i = 6 gives (0, size, size).
inline std::vector<Eigen::Vector3d> cube_corners(double size = 1.0) {
    std::vector<Eigen::Vector3d> corners;
    for (int i = 0; i < 8; ++i) corners.emplace_back((i & 1) * size, ((i >> 1) & 1) * size, ((i >> 2) & 1) * size);
    return corners;
}

inline std::vector<Eigen::Vector3d> random_cloud(std::size_t count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::vector<Eigen::Vector3d> points(count);
    // A braced list is evaluated left to right, which fixes the order of the x, y and z draws for
    // a given seed.
    for (Eigen::Vector3d& p : points) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    return points;
}

/// Vertex run of face `face`.
inline std::span<const std::uint32_t> run(const ConvexHull& hull, std::size_t face) {
    const std::size_t begin = hull.face_offsets[face];
    // The last face has no following offset, so its run ends with the index array. The span points
    // into `hull`, which must outlive it.
    const std::size_t end =
        face + 1 < hull.face_offsets.size() ? hull.face_offsets[face + 1] : hull.face_indices.size();
    return std::span<const std::uint32_t>(hull.face_indices).subspan(begin, end - begin);
}

/// Checks that the hull is a closed convex polytope with outward faces whose
/// runs are counter-clockwise from outside, and that every input point lies
/// inside or on it.
inline void expect_closed_convex_hull(const ConvexHull& hull, std::span<const Eigen::Vector3d> inputs,
                                      double tolerance) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(hull.face_offsets.size(), hull.normals.size());
    ASSERT_EQ(hull.face_offsets.size(), hull.plane_offsets.size());
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (std::size_t f = 0; f < hull.face_offsets.size(); ++f) {
        const auto vertices = run(hull, f);
        ASSERT_GE(vertices.size(), 3u);
        const Eigen::Vector3d& normal = hull.normals[f];
        EXPECT_NEAR(normal.norm(), 1.0, 1e-12);
        // Newell's normal of a counter-clockwise run points along the outward normal.
        Eigen::Vector3d newell = Eigen::Vector3d::Zero();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const std::uint32_t a = vertices[i];
            const std::uint32_t b = vertices[(i + 1) % vertices.size()];
            ASSERT_LT(a, hull.points.size());
            // The sum is twice the face area along its normal: a unit square run counter-clockwise
            // in z = 0 gives z = 2.
            newell += hull.points[a].cross(hull.points[b]);
            ++directed[{a, b}];
            EXPECT_NEAR(normal.dot(hull.points[a]), hull.plane_offsets[f], tolerance);
        }
        EXPECT_GT(newell.dot(normal), 0.0) << "face " << f;
        // Signed distance to the plane is positive outside. An empty `inputs` skips this check.
        for (const Eigen::Vector3d& point : inputs) {
            EXPECT_LE(normal.dot(point) - hull.plane_offsets[f], tolerance) << "face " << f;
        }
    }
    // Closed two-manifold: every directed edge once, each with its reverse.
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
    const long vertices = static_cast<long>(hull.points.size());
    const long edges = static_cast<long>(directed.size() / 2);
    const long faces = static_cast<long>(hull.face_offsets.size());
    // Euler's formula for a closed surface without holes: a cube has 8 - 12 + 6 = 2. A point that
    // no face uses would also break the sum.
    EXPECT_EQ(vertices - edges + faces, 2);
    EXPECT_GT(hull.volume, 0.0);
}

}  // namespace qchull_test
