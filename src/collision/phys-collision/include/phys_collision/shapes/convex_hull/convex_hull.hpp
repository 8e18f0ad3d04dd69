#pragma once

// The collision-time form of one convex mesh: vertices and face planes four
// to a bundle, so support, face and ray scans test four at a time, plus each
// face's vertex run for the clipping testers. Built once, then only read.
// Stored coordinates are in the hull working frame; a stored point p is the
// local point p + `shift`.

#include "phys_collision/shapes/traits.hpp"

#include "phys_geom/aabb3.hpp"
#include "phys_geom/convex_hull/convex_hull.hpp"

#include "lanes/f32x4.hpp"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace phys_collision::shapes::convex_hull {

/// Vertex 4 * bundle + k sits in lane k.
struct PointBundle {
    lanes::F32x4 x, y, z;
};

/// Face 4 * bundle + k sits in lane k. Filler lanes have a zero point and
/// normal and the lowest offset, so they win no face comparison.
struct PlaneBundle {
    lanes::F32x4 point_x, point_y, point_z;
    lanes::F32x4 normal_x, normal_y, normal_z;
    lanes::F32x4 offset;
};

/// One vertex reference: vertex index 4 * bundle + lane.
struct BundleLane {
    std::uint16_t bundle = 0;
    std::uint16_t lane = 0;

    std::uint32_t index() const { return 4u * bundle + lane; }
};

/// One face record before bundling.
struct FacePlane {
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
    float offset = 0.0f;
};

struct SupportResult {
    std::size_t index = 0;
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
};

struct FacePick {
    std::size_t face = 0;
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
};

/// 16-bit bundle numbers address at most this many vertices and faces.
inline constexpr std::size_t MAX_ADDRESSABLE = 65536u * 4u;

struct ConvexHull {
    std::vector<PointBundle> points;
    std::vector<PlaneBundle> bounding_planes;
    std::vector<BundleLane> face_vertex_indices;
    std::vector<std::uint32_t> face_offsets;
    std::optional<Eigen::Vector3f> shift;
    /// Volume centroid, or the vertex mean of a flat hull (working frame).
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    float volume = 0.0f;
    float surface_area = 0.0f;

    std::size_t face_count() const { return face_offsets.size(); }
    Eigen::Vector3f vertex(std::size_t index) const;
    Eigen::Vector3f vertex(BundleLane at) const;
    /// (normal x, y, z, offset) of one face.
    Eigen::Vector4f plane(std::size_t face) const;
    std::span<const BundleLane> face_run(std::size_t face) const;

    /// Mean absolute distance, over the axes, of the first vertex from the
    /// centre: the scale of the testers' tolerances.
    float size() const;

    SupportResult support_point_local_narrow(const Eigen::Vector3f& direction) const;
    FacePick pick_representative_face(const Eigen::Vector3f& direction, const Eigen::Vector3f& point,
                                      float tolerance) const;
    /// Whether `point`, projected along the face normal, lies in the face
    /// (edges and corners included).
    bool is_in_face_scalar(const Eigen::Vector3f& point, std::uint32_t face) const;

    /// Ray in the local frame; with `solid` set a ray starting inside misses.
    std::optional<RayHit> raycast(const Ray& ray) const;
    /// Local box, widened by 0.01 on every side.
    phys_geom::aabb3::Aabb3 compute_aabb() const;

    // Answers of the shape-set queries.
    float compute_volume() const { return volume; }
    std::pair<float, float> max_radius_and_max_angular_expansion() const;
    /// Hulls have no distance field: throws `UnsupportedShapeQuery`.
    [[noreturn]] float signed_distance_to_point(const Eigen::Vector3f& point) const;
    /// The face planes four at a time: a group with every distance at most
    /// −`threshold` passes, one at `threshold` or more outside answers false,
    /// one within `threshold` of a face has no answer; true after the last
    /// group (and with none).
    std::optional<bool> contains_point_with_threshold(const Eigen::Vector3f& point, float threshold) const;
};

/// Appends ceil(n / 4) bundles; lanes past the last vertex repeat it.
void append_bundled_points(std::vector<PointBundle>& bundles, std::span<const Eigen::Vector3f> points);
/// Appends ceil(n / 4) bundles; lanes past the last face are inert fillers.
void append_bundled_planes(std::vector<PlaneBundle>& bundles, std::span<const FacePlane> planes);

struct BuiltHull {
    ConvexHull hull;
    phys_geom::convex_hull::ConvexHullConstructState state;
};

/// Throws `ConvexHullConstructError` (`Degenerate`) for a mesh with fewer than
/// 4 vertices or 12 indices, an index count not a multiple of 3, an index out
/// of range, no non-degenerate triangle, or more vertices or faces than
/// 16-bit bundle numbers address. A flat mesh builds with `VolumeTooSmall`.
BuiltHull build_hull_from_convex_mesh(const phys_geom::convex_hull::ConvexMesh& mesh);

/// The fan triangles of every face, as (run[0], run[k], run[k - 1]).
class ConvexHullTriangleIter {
public:
    explicit ConvexHullTriangleIter(const ConvexHull& hull) : hull_(&hull) {}
    std::optional<std::array<Eigen::Vector3f, 3>> next();

private:
    const ConvexHull* hull_;
    std::size_t face_ = 0;
    std::size_t corner_ = 2;
};

}  // namespace phys_collision::shapes::convex_hull
