#pragma once

// Double-precision pieces of the decomposition: half-spaces, clipped surface
// triangles and convex hulls.

#include <Eigen/Dense>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace coacd_sys {

using Vec3 = Eigen::Vector3d;
using Tri = std::array<Vec3, 3>;

/// The half-space normal . x <= offset.
struct Plane {
    Vec3 normal;
    double offset;
    double distance(const Vec3& p) const { return normal.dot(p) - offset; }
};

/// A directed segment.
using Edge = std::array<Vec3, 2>;

/// The part of `surface` inside `plane`, polygons fanned into triangles. A
/// triangle on the plane stays only when its material is inside.
std::vector<Tri> clip_surface(std::span<const Tri> surface, const Plane& plane);

/// As above; also appends to `seam` the result's edges that lie in the plane,
/// directed as the result runs along them. On a closed surface they are the
/// cut face's boundary, reversed.
std::vector<Tri> clip_surface(std::span<const Tri> surface, const Plane& plane, std::vector<Edge>& seam);

/// Whether every edge of `triangles` is run as often in one direction as in
/// the other (vertices matched by position): then the triangles bound a
/// volume, even where closed shells touch along an edge.
bool bounds_volume(std::span<const Tri> triangles);

/// Six times the volume the closed `triangles` enclose, summed about `origin`
/// (near the triangles, for precision).
double six_volume(std::span<const Tri> triangles, const Vec3& origin);

/// The point common to three planes, when they meet in one point.
std::optional<Vec3> intersect_planes(const Plane& a, const Plane& b, const Plane& c);

/// The smallest box around `triangles` (not empty): its low and high corner.
std::pair<Vec3, Vec3> bounds_of(std::span<const Tri> triangles);

/// The principal axes of `points` (not empty) as columns, largest spread
/// first, each signed so its largest component is positive, right-handed.
Eigen::Matrix3d principal_axes(std::span<const Vec3> points);

struct Hull {
    std::vector<Vec3> vertices;
    /// Counter-clockwise seen from outside.
    std::vector<std::array<std::uint32_t, 3>> triangles;

    /// Hull triangle corners.
    Tri triangle(std::size_t t) const;
    bool contains(const Vec3& p, double tolerance) const;
    double volume() const;
    /// No vertex lies in front of a face. The hull builder can fold a face
    /// on nearly coplanar input.
    bool convex() const;
    Vec3 min() const;
    Vec3 max() const;
};

/// The hull of `points`, or nothing when they span no volume.
std::optional<Hull> build_hull(std::span<const Vec3> points);

}  // namespace coacd_sys
