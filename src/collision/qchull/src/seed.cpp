/*
 * Builds the first tetrahedron of a hull from four spread-out input points and hands the remaining
 * points to its faces. The points are chosen in widening steps: the farthest pair of axis
 * extremes, the point farthest from their line, then the point farthest from that plane. Any step
 * that finds too little extent returns a state instead of a hull. Faces are then created, linked
 * through their twin edges and given planes, and only after that are outside points assigned.
 */
#include "seed.hpp"

#include "outside_assignment.hpp"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace qchull::algo::quick_hull::detail {

using keys::FaceKey;
using keys::HalfEdgeKey;

namespace {

// Positions in the extreme list: min x, max x, min y, max y, min z, max z.
constexpr std::array<std::pair<int, int>, 15> kExtremePairs = {{
    {0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4},
    {2, 4}, {3, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5},
}};

// Every entry starts at index 0, so the points must not be empty; strict comparisons keep the
// earliest point among equal coordinates.
std::array<std::size_t, 6> find_extremes(std::span<const Eigen::Vector3d> points) {
    std::array<std::size_t, 6> extremes{};
    for (std::size_t i = 1; i < points.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            if (points[i][axis] < points[extremes[2 * axis]][axis]) extremes[2 * axis] = i;
            if (points[i][axis] > points[extremes[2 * axis + 1]][axis]) extremes[2 * axis + 1] = i;
        }
    }
    return extremes;
}

Tolerances tolerances_for(std::span<const Eigen::Vector3d> points, const std::array<std::size_t, 6>& extremes,
                          const QuickHullParams& params) {
    if (!params.auto_tolerance) {
        return {params.distance_tolerance, params.flatness_tolerance, params.outside_tolerance};
    }
    double reach[3];
    for (int axis = 0; axis < 3; ++axis) {
        reach[axis] = std::fmax(std::abs(points[extremes[2 * axis]][axis]),
                                std::abs(points[extremes[2 * axis + 1]][axis]));
    }
    const double eps = auto_epsilon(reach[0], reach[1], reach[2]);
    // For a cloud reaching 1 on each axis, auto_epsilon takes t = 1.732 and gives about 6.25 *
    // 2^-52 = 1.39e-15, so flatness becomes 1.39e-13 and outside 2.8e-15.
    return {eps, 100.0 * eps, 2.0 * eps};
}

void link_twins(ConvexFinalFaces& hull, HalfEdgeKey a, HalfEdgeKey b) {
    hull.half_edge(a).twin = b;
    hull.half_edge(b).twin = a;
}

}  // namespace

SeedOutcome seed_tetrahedron(std::span<const Eigen::Vector3d> points, const QuickHullParams& params) {
    if (points.size() < 4) return ConvexHullConstructState::PointCountLessThanFour;
    const std::array<std::size_t, 6> extremes = find_extremes(points);
    const Tolerances tolerances = tolerances_for(points, extremes, params);

    // The farthest pair of extreme points; p0 is the later one in the list.
    std::size_t p0 = 0;
    std::size_t p1 = 0;
    double best_distance = 0.0;
    for (std::size_t k = 0; k < kExtremePairs.size(); ++k) {
        const std::size_t first = extremes[kExtremePairs[k].first];
        const std::size_t second = extremes[kExtremePairs[k].second];
        const double distance = (points[second] - points[first]).squaredNorm();
        // The strict comparison keeps the first of equally long pairs, so the order of
        // kExtremePairs decides ties.
        if (distance > best_distance) {
            best_distance = distance;
            p0 = second;
            p1 = first;
        }
    }
    // Both indices are still 0 when no pair has a positive distance, as with identical points.
    // Leaving here also avoids dividing by a zero direction_squared below.
    if (p0 == p1) return ConvexHullConstructState::VolumeTooSmall;

    const Eigen::Vector3d direction = points[p1] - points[p0];
    const double direction_squared = direction.squaredNorm();
    std::size_t p2 = 0;
    double best_line_distance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Squared distance to the line through p0 and p1. With p0 at the origin, direction (2, 0,
        // 0) and a point (1, 3, 0), the cross product is (0, 0, -6) and 36 / 4 = 9, the square of
        // 3.
        const double distance = (points[i] - points[p0]).cross(direction).squaredNorm() / direction_squared;
        if (distance > best_line_distance) {
            best_line_distance = distance;
            p2 = i;
        }
    }

    Eigen::Vector3d normal = (points[p2] - points[p0]).cross(points[p1] - points[p0]);
    const double normal_length = normal.norm();
    // Collinear points end here, since their cross product vanishes. The limit is absolute and
    // does not depend on the tolerances.
    if (normal_length < 1e-8) return ConvexHullConstructState::VolumeTooSmall;
    normal /= normal_length;
    const double offset = normal.dot(points[p0]);

    std::size_t p3 = 0;
    double best_plane_distance = 0.0;
    bool found = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == p0 || i == p1 || i == p2) continue;
        const double distance = std::abs(normal.dot(points[i]) - offset);
        // The found flag accepts the first remaining point even at distance 0, so p3 is a
        // different index from p0, p1 and p2 although the plane may hold every point.
        if (!found || distance > best_plane_distance) {
            best_plane_distance = distance;
            p3 = i;
            found = true;
        }
    }
    if (tolerances.flatness > best_plane_distance) return ConvexHullConstructState::VolumeTooSmall;

    // Orient the base so that every face normal points away from the vertex
    // not on it.
    const bool above = normal.dot(points[p3]) - offset > 0.0;
    const std::size_t b = above ? p2 : p1;
    const std::size_t c = above ? p1 : p2;

    Seeded seeded{ConvexFinalFaces{}, tolerances};
    ConvexFinalFaces& hull = seeded.faces;
    const TriangleKeys base = hull.init_triangle_face(points, p0, b, c);
    const TriangleKeys side_b = hull.init_triangle_face(points, p0, p3, b);
    const TriangleKeys side_c = hull.init_triangle_face(points, p0, c, p3);
    const TriangleKeys top = hull.init_triangle_face(points, c, b, p3);
    link_twins(hull, base.ab, side_b.ca);  // p0 -> b
    link_twins(hull, base.bc, top.ab);     // b -> c
    link_twins(hull, base.ca, side_c.ab);  // c -> p0
    link_twins(hull, side_b.ab, side_c.ca);  // p0 -> p3
    link_twins(hull, side_b.bc, top.bc);   // p3 -> b
    link_twins(hull, side_c.bc, top.ca);   // c -> p3

    const FaceKey seed_faces[4] = {base.face, side_b.face, side_c.face, top.face};
    // Planes must be computed before the assignment below, because load copies each center and
    // normal.
    for (const FaceKey key : seed_faces) hull.face(key).update_normal_and_center(hull.half_edges, points);

    std::vector<std::uint64_t> others;
    // Cannot wrap around, as fewer than four points were turned away at the top.
    others.reserve(points.size() - 4);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i != p0 && i != p1 && i != p2 && i != p3) others.push_back(i);
    }
    OutsideAssignment assignment;
    // The order of seed_faces matters: a point equally low above two faces goes to the one listed
    // first.
    assignment.load(hull, seed_faces);
    assignment.assign(others, points, tolerances.outside);
    return seeded;
}

}  // namespace qchull::algo::quick_hull::detail
