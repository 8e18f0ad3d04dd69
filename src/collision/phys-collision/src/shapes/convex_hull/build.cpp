/*
 * Converts a triangle mesh that is already convex into the hull layout used for collision: points
 * and face planes in groups of four lanes, plus a vertex list per face. One pass over the
 * triangles drops slivers, turns normals outward and sums area, volume and centre of mass; the
 * arrays are then filled from the accepted faces. Unusable input throws, while a nearly flat hull
 * is returned with its own state.
 */
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"

#include <cmath>
#include <limits>

namespace phys_collision::shapes::convex_hull {

using phys_geom::convex_hull::ConvexHullConstructError;
using phys_geom::convex_hull::ConvexHullConstructState;
using phys_geom::convex_hull::ConvexMesh;

namespace {

constexpr float EPSILON = 1.1920929e-7f;

[[noreturn]] void degenerate() { throw ConvexHullConstructError(ConvexHullConstructError::Kind::Degenerate); }

struct AcceptedFace {
    FacePlane plane;
    std::array<std::uint32_t, 3> vertices;
};

// Splits a vertex number into bundle and lane: vertex 10 is lane 2 of bundle 2. It relies on
// append_bundled_points keeping the input order.
BundleLane bundle_lane(std::uint32_t vertex) {
    return {static_cast<std::uint16_t>(vertex / 4), static_cast<std::uint16_t>(vertex % 4)};
}

}  // namespace

void append_bundled_points(std::vector<PointBundle>& bundles, std::span<const Eigen::Vector3f> points) {
    for (std::size_t first = 0; first < points.size(); first += 4) {
        PointBundle bundle;
        for (int k = 0; k < 4; ++k) {
            // A short last bundle is padded by repeating the final point, which adds no new
            // extreme point. Five points give two bundles, the second holding point 4 four times.
            const Eigen::Vector3f& p = points[std::min(first + static_cast<std::size_t>(k), points.size() - 1)];
            bundle.x.set_lane(k, p.x());
            bundle.y.set_lane(k, p.y());
            bundle.z.set_lane(k, p.z());
        }
        bundles.push_back(bundle);
    }
}

void append_bundled_planes(std::vector<PlaneBundle>& bundles, std::span<const FacePlane> planes) {
    for (std::size_t first = 0; first < planes.size(); first += 4) {
        PlaneBundle bundle;
        // Spare lanes keep the lowest float as their offset, unlike real faces; five planes leave
        // three such lanes in the second bundle.
        bundle.offset = lanes::F32x4::splat(std::numeric_limits<float>::lowest());
        for (std::size_t k = 0; k < 4 && first + k < planes.size(); ++k) {
            const FacePlane& f = planes[first + k];
            const int lane = static_cast<int>(k);
            bundle.point_x.set_lane(lane, f.point.x());
            bundle.point_y.set_lane(lane, f.point.y());
            bundle.point_z.set_lane(lane, f.point.z());
            bundle.normal_x.set_lane(lane, f.normal.x());
            bundle.normal_y.set_lane(lane, f.normal.y());
            bundle.normal_z.set_lane(lane, f.normal.z());
            bundle.offset.set_lane(lane, f.offset);
        }
        bundles.push_back(bundle);
    }
}

BuiltHull build_hull_from_convex_mesh(const ConvexMesh& mesh) {
    const std::size_t n = mesh.vertices.size();
    const std::size_t m = mesh.indices.size();
    // 16-bit bundle numbers would alias vertices or faces past this size.
    if (n < 4 || m < 12 || m % 3 != 0 || n > MAX_ADDRESSABLE) degenerate();

    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (const Eigen::Vector3f& v : mesh.vertices) sum += v;
    // The mean of a convex mesh's vertices lies inside it, so it serves below to tell outward from
    // inward.
    const Eigen::Vector3f mean = sum / static_cast<float>(n);

    std::vector<AcceptedFace> faces;
    faces.reserve(m / 3);
    float area = 0.0f;
    float volume = 0.0f;
    Eigen::Vector3f moment = Eigen::Vector3f::Zero();
    for (std::size_t t = 0; t < m; t += 3) {
        std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (i0 >= n || i1 >= n || i2 >= n) degenerate();
        const Eigen::Vector3f& p0 = mesh.vertices[i0];
        const Eigen::Vector3f a = mesh.vertices[i1] - p0;
        const Eigen::Vector3f b = mesh.vertices[i2] - p0;
        Eigen::Vector3f normal = a.cross(b);
        const float length = normal.norm();
        // Slivers have no reliable normal and are dropped, as are NaN lengths, so fewer than m / 3
        // faces may remain.
        if (!(length > EPSILON)) continue;
        const Eigen::Vector3f vertex_sum = p0 + mesh.vertices[i1] + mesh.vertices[i2];
        const Eigen::Vector3f centroid = vertex_sum * 0.33333334f;
        if ((centroid - mean).dot(normal) < 0.0f) {
            normal = -normal;
            // The winding is swapped along with the normal so that the two stay in agreement; the
            // signed volume below depends on it.
            std::swap(i1, i2);
        }
        const Eigen::Vector3f unit = normal / length;
        const Eigen::Vector3f& q0 = mesh.vertices[i0];
        const Eigen::Vector3f& q1 = mesh.vertices[i1];
        const Eigen::Vector3f& q2 = mesh.vertices[i2];
        // Signed volume of the tetrahedron from the origin to this face. The unit points on x, y
        // and z give 1/6. Faces turned towards the origin count negative, so the sum holds
        // wherever the origin lies.
        const float tetra = q0.dot(q1.cross(q2)) / 6.0f;
        faces.push_back({{centroid, unit, centroid.dot(unit)}, {i0, i1, i2}});
        area += length / 2.0f;
        volume += tetra;
        moment += vertex_sum * tetra;
    }
    if (faces.empty() || faces.size() > MAX_ADDRESSABLE) degenerate();

    BuiltHull out;
    ConvexHull& hull = out.hull;
    hull.points.reserve((n + 3) / 4);
    append_bundled_points(hull.points, mesh.vertices);
    std::vector<FacePlane> planes;
    planes.reserve(faces.size());
    for (const AcceptedFace& f : faces) planes.push_back(f.plane);
    hull.bounding_planes.reserve((faces.size() + 3) / 4);
    append_bundled_planes(hull.bounding_planes, planes);
    hull.face_offsets.reserve(faces.size());
    hull.face_vertex_indices.reserve(faces.size() * 3);
    for (const AcceptedFace& f : faces) {
        // Stores where each face starts; triangles give 0, 3, 6 and so on. No closing entry is
        // added, so the last face ends at the end of the index list.
        hull.face_offsets.push_back(static_cast<std::uint32_t>(hull.face_vertex_indices.size()));
        for (std::uint32_t v : f.vertices) hull.face_vertex_indices.push_back(bundle_lane(v));
    }
    // Dividing by a volume near zero would throw the centre far off, so the vertex mean stands in
    // for it and the state tells the caller.
    if (std::fabs(volume) <= EPSILON) {
        hull.center = mean;
        out.state = ConvexHullConstructState::VolumeTooSmall;
    } else {
        // Each tetrahedron's centroid is (0 + q0 + q1 + q2) / 4. moment sums the vertices weighted
        // by volume without that quarter, hence the 4 here.
        hull.center = moment / (4.0f * volume);
        out.state = ConvexHullConstructState::Success;
    }
    hull.volume = std::fabs(volume);
    hull.surface_area = area;
    return out;
}

}  // namespace phys_collision::shapes::convex_hull
