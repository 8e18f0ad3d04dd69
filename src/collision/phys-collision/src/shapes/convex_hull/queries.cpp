/*
 * Answers support, face, ray, bounds and containment queries on a convex hull whose vertices and
 * face planes are packed four to a bundle. A flat index i lives in bundle i / 4, lane i % 4, and
 * each face lists its vertices as a run of bundle and lane pairs. Support and face picking work in
 * unshifted hull coordinates, while the ray, bounds, radius and containment queries apply the
 * optional shift themselves.
 */
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace phys_collision::shapes::convex_hull {

namespace check = vorrik_utils::check;
using lanes::F32x4;
using lanes::Mask4;

namespace {

// Alignments closer than this count as equal in pick_representative_face; whether the point lies
// within the face then decides.
constexpr float ALIGNMENT_TIE = 1.5e-6f;

}  // namespace

Eigen::Vector3f ConvexHull::vertex(std::size_t index) const {
    // Index 6 gives bundle 1, lane 2. The bundle number must fit in 16 bits, so the index has to
    // stay below 262144.
    return vertex(BundleLane{static_cast<std::uint16_t>(index / 4), static_cast<std::uint16_t>(index % 4)});
}

Eigen::Vector3f ConvexHull::vertex(BundleLane at) const {
    const PointBundle& b = check::at(points, at.bundle);
    if (at.lane >= 4) check::index_out_of_bounds(4, at.lane);
    return {b.x.lane(at.lane), b.y.lane(at.lane), b.z.lane(at.lane)};
}

Eigen::Vector4f ConvexHull::plane(std::size_t face) const {
    const PlaneBundle& b = check::at(bounding_planes, static_cast<std::uint16_t>(face / 4));
    const int lane = static_cast<int>(face % 4);
    return {b.normal_x.lane(lane), b.normal_y.lane(lane), b.normal_z.lane(lane), b.offset.lane(lane)};
}

std::span<const BundleLane> ConvexHull::face_run(std::size_t face) const {
    const std::uint32_t first = check::at(face_offsets, face);
    // A run ends where the next face's run begins; the last face has no successor and ends with
    // the index array.
    const std::size_t end = face + 1 < face_offsets.size() ? face_offsets[face + 1] : face_vertex_indices.size();
    return check::slice_range(face_vertex_indices, first, end);
}

// Mean absolute offset per axis between the center and vertex 0 alone, so (1, -2, 3) gives 2. It
// is a rough scale, not a bound, since other vertices may lie farther out.
float ConvexHull::size() const {
    const Eigen::Vector3f v = vertex(std::size_t{0});
    return (std::fabs(v.x() - center.x()) + std::fabs(v.y() - center.y()) + std::fabs(v.z() - center.z())) *
           0.33333334f;
}

// Keeps a best score per lane across the bundles, then compares the four lane winners. Both
// comparisons are strict, so on equal scores the earlier bundle wins within a lane and the lower
// lane wins between lanes: vertex 8 (lane 0) beats an equal vertex 5 (lane 1). At least one bundle
// is required.
SupportResult ConvexHull::support_point_local_narrow(const Eigen::Vector3f& direction) const {
    const PointBundle& first = check::at(points, 0);
    const F32x4 dx = F32x4::splat(direction.x()), dy = F32x4::splat(direction.y()), dz = F32x4::splat(direction.z());
    const auto score = [&](const PointBundle& b) { return (dx * b.x + dy * b.y) + dz * b.z; };
    F32x4 best = score(first);
    PointBundle best_point = first;
    std::array<std::size_t, 4> best_index{0, 1, 2, 3};
    for (std::size_t bundle = 1; bundle < points.size(); ++bundle) {
        const PointBundle& b = points[bundle];
        const F32x4 s = score(b);
        const Mask4 better = best < s;
        if (better.none()) continue;
        best = lanes::select(better, s, best);
        best_point = {lanes::select(better, b.x, best_point.x), lanes::select(better, b.y, best_point.y),
                      lanes::select(better, b.z, best_point.z)};
        for (int k = 0; k < 4; ++k) {
            if (better.lane(k)) best_index[static_cast<std::size_t>(k)] = 4 * bundle + static_cast<std::size_t>(k);
        }
    }
    int winner = 0;
    float top = best.lane(0);
    for (int k = 1; k < 4; ++k) {
        if (best.lane(k) > top) winner = k, top = best.lane(k);
    }
    return {best_index[static_cast<std::size_t>(winner)],
            {best_point.x.lane(winner), best_point.y.lane(winner), best_point.z.lane(winner)}};
}

// Tests the point against each edge of the face, whose run must wind counter-clockwise around the
// normal so that edge x normal points outward. Height above the plane has no effect, because that
// vector is perpendicular to the normal. A point exactly on an edge counts as inside.
bool ConvexHull::is_in_face_scalar(const Eigen::Vector3f& point, std::uint32_t face) const {
    const std::span<const BundleLane> run = face_run(face);
    check::that(run.size() >= 3, "face_vertex_indices.len() >= 3");
    const Eigen::Vector3f n = plane(face).head<3>();
    // Starting from the last vertex makes the first pass test the closing edge.
    Eigen::Vector3f prev = vertex(run.back());
    for (const BundleLane& entry : run) {
        const Eigen::Vector3f cur = vertex(entry);
        if ((cur - prev).cross(n).dot(point - prev) > 0.0f) return false;
        prev = cur;
    }
    return true;
}

// Looks for the face that is near the point and best aligned with the direction, first within each
// lane across the bundles, then among the four lane winners. Plane distance comes first and
// alignment matters only among faces of similar distance.
FacePick ConvexHull::pick_representative_face(const Eigen::Vector3f& direction, const Eigen::Vector3f& point,
                                              float tolerance) const {
    check::that(!bounding_planes.empty(), "!self.bounding_planes.is_empty()");
    const std::size_t last_face = face_count() - 1;
    const F32x4 rx = F32x4::splat(direction.x()), ry = F32x4::splat(direction.y()), rz = F32x4::splat(direction.z());
    const F32x4 px = F32x4::splat(point.x()), py = F32x4::splat(point.y()), pz = F32x4::splat(point.z());
    const auto alignment = [&](const PlaneBundle& b) { return (rx * b.normal_x + ry * b.normal_y) + rz * b.normal_z; };
    const auto distance = [&](const PlaneBundle& b) {
        return lanes::abs(((px * b.normal_x + py * b.normal_y) + pz * b.normal_z) - b.offset);
    };

    const std::array<float, 4> a0 = alignment(bounding_planes[0]).to_array();
    const std::array<float, 4> e0 = distance(bounding_planes[0]).to_array();
    std::array<float, 4> best_a = a0, best_e = e0;
    std::array<std::size_t, 4> best_face{0, 1, 2, 3};
    for (std::size_t bundle = 1; bundle < bounding_planes.size(); ++bundle) {
        const std::array<float, 4> a = alignment(bounding_planes[bundle]).to_array();
        const std::array<float, 4> e = distance(bounding_planes[bundle]).to_array();
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t j = 4 * bundle + k;
            const float delta = best_e[k] - e[k];
            // With tolerance 0.01, a face nearer by 0.01 or more wins whatever its alignment, and
            // a better aligned one may be up to 0.01 farther. On an alignment tie the slack grows
            // to 0.03, but the point must lie within the face. That costly walk stands last so
            // that it runs only on ties. The index is clamped because the last bundle can have
            // more lanes than faces.
            const bool take = delta >= tolerance || (a[k] > best_a[k] && delta > -tolerance) ||
                              (delta > -3.0f * tolerance && std::fabs(best_a[k] - a[k]) < ALIGNMENT_TIE &&
                               is_in_face_scalar(point, static_cast<std::uint32_t>(std::min(j, last_face))));
            if (take) best_a[k] = a[k], best_e[k] = e[k], best_face[k] = j;
        }
    }
    std::size_t current = 0;
    for (std::size_t k = 1; k < 4; ++k) {
        const float delta = best_e[current] - best_e[k];
        const bool take = delta >= tolerance || (best_a[k] > best_a[current] && delta >= -tolerance) ||
                          (delta >= -tolerance && std::fabs(best_a[current] - best_a[k]) < ALIGNMENT_TIE &&
                           is_in_face_scalar(point, static_cast<std::uint32_t>(best_face[k])));
        if (take) current = k;
    }
    const std::size_t face = best_face[current];
    return {face, plane(face).head<3>().normalized()};
}

// Clips the ray against every face plane, keeping the latest entry and the earliest exit. For a
// cube reaching from -1 to 1 and a ray from (-3, 0, 0) along +x, the -x face gives entry 2 and the
// +x face exit 4, so the hit is at 2.
std::optional<RayHit> ConvexHull::raycast(const Ray& ray) const {
    constexpr float EPSILON = 1.1920929e-7f;
    constexpr float MAX = std::numeric_limits<float>::max();
    const Eigen::Vector3f origin = shift ? Eigen::Vector3f(ray.origin - *shift) : ray.origin;
    float t_enter = -MAX;
    float t_exit = MAX;
    Eigen::Vector3f enter_normal = Eigen::Vector3f::Zero();
    bool inside = true;
    for (std::size_t face = 0; face < face_count(); ++face) {
        const Eigen::Vector4f plane_row = plane(face);
        const Eigen::Vector3f n = plane_row.head<3>();
        const float length_squared = n.squaredNorm();
        // The plane passes through n * offset, hence the squared length; a positive value puts the
        // origin outside this face.
        const float num = n.dot(origin) - plane_row.w() * length_squared;
        const float inverse_length = 1.0f / std::sqrt(length_squared);
        const Eigen::Vector3f unit =
            length_squared > 0.0f && std::isfinite(inverse_length) ? Eigen::Vector3f(n * inverse_length)
                                                                   : Eigen::Vector3f::UnitY();
        const float den = std::max(-1.0f, std::min(unit.dot(ray.direction), 1.0f));
        // A ray parallel to a face it starts outside of can never enter the hull. When it starts
        // on the inner side, the face sets no limit, and the quotient below goes unused.
        if (num > 0.0f && !(den > EPSILON) && !(den < -EPSILON)) return std::nullopt;
        const float t = -num / den;
        if (den < -EPSILON && t > t_enter) t_enter = t, enter_normal = unit;
        if (den > EPSILON && t < t_exit) t_exit = t;
        if (num > 0.0f) inside = false;
    }
    // No face had the origin strictly outside: a nonzero solid reports no hit, zero reports one at
    // distance 0 facing back along the ray.
    if (inside) {
        if (ray.solid != 0) return std::nullopt;
        return RayHit{0.0f, -ray.direction};
    }
    // All comparisons are strict, so a ray that only grazes an edge or corner, with entry equal to
    // exit, misses.
    if (t_enter < ray.max_distance && t_enter > 0.0f && t_enter < t_exit) return RayHit{t_enter, enter_normal};
    return std::nullopt;
}

// Every lane of every bundle enters the box, spare ones included. The box is widened by 0.01 on
// each side before the shift; without points it stays inverted, with low above high.
phys_geom::aabb3::Aabb3 ConvexHull::compute_aabb() const {
    constexpr float MAX = std::numeric_limits<float>::max();
    Eigen::Vector3f low = Eigen::Vector3f::Constant(MAX);
    Eigen::Vector3f high = Eigen::Vector3f::Constant(-MAX);
    for (const PointBundle& b : points) {
        for (int k = 0; k < 4; ++k) {
            const Eigen::Vector3f v(b.x.lane(k), b.y.lane(k), b.z.lane(k));
            for (int axis = 0; axis < 3; ++axis) {
                if (v[axis] < low[axis]) low[axis] = v[axis];
                if (v[axis] > high[axis]) high[axis] = v[axis];
            }
        }
    }
    if (!points.empty()) {
        low -= Eigen::Vector3f::Constant(0.01f);
        high += Eigen::Vector3f::Constant(0.01f);
    }
    if (shift) low += *shift, high += *shift;
    return {low, high};
}

// The radius is measured from the origin of the shifted frame, not from the center, and serves as
// both results.
std::pair<float, float> ConvexHull::max_radius_and_max_angular_expansion() const {
    const Eigen::Vector3f moved = shift.value_or(Eigen::Vector3f::Zero());
    float radius = 0.0f;
    for (std::size_t b = 0; b < points.size(); ++b) {
        for (std::size_t k = 0; k < 4; ++k) radius = std::max(radius, (vertex(4 * b + k) + moved).norm());
    }
    return {radius, radius};
}

float ConvexHull::signed_distance_to_point(const Eigen::Vector3f&) const {
    throw UnsupportedShapeQuery("signed_distance_to_point is not supported for convex hulls");
}

// Returns false when a plane has the point at least threshold outside, nothing when it is too
// close to call, and true otherwise. With threshold 0.1 and a face at x = 1, x = 1.2 gives false,
// 0.95 gives nothing and 0.5 passes that face. Bundles are judged in order, so an undecided one
// ends the walk before later ones are seen.
std::optional<bool> ConvexHull::contains_point_with_threshold(const Eigen::Vector3f& point, float threshold) const {
    const Eigen::Vector3f p = shift ? Eigen::Vector3f(point - *shift) : point;
    const float filler = std::numeric_limits<float>::lowest();
    for (const PlaneBundle& group : bounding_planes) {
        std::array<float, 4> d{};
        for (int k = 0; k < 4; ++k) {
            const Eigen::Vector3f n(group.normal_x.lane(k), group.normal_y.lane(k), group.normal_z.lane(k));
            d[k] = (p - n * group.offset.lane(k)).dot(n);
        }
        if (std::all_of(d.begin(), d.end(), [&](float x) { return x <= -threshold; })) continue;
        if (std::any_of(d.begin(), d.end(), [&](float x) { return x >= threshold; })) return false;
        for (int k = 0; k < 4; ++k) {
            // Lanes carrying the filler offset hold no real face and must not make the answer
            // undecided.
            if (std::abs(d[k]) < threshold && group.offset.lane(k) != filler) return std::nullopt;
        }
    }
    return true;
}

// Splits each face into a fan around its first vertex, so a run of five yields three triangles.
// The corners come out as first, current, previous, which reverses the winding of the run.
std::optional<std::array<Eigen::Vector3f, 3>> ConvexHullTriangleIter::next() {
    if (face_ >= hull_->face_count()) return std::nullopt;
    const std::span<const BundleLane> run = hull_->face_run(face_);
    const BundleLane& first = check::at(run, 0);
    const BundleLane& corner = check::at(run, corner_);
    std::array<Eigen::Vector3f, 3> triangle{hull_->vertex(first), hull_->vertex(corner),
                                            hull_->vertex(run[corner_ - 1])};
    // Corner 2 is the first that completes a triangle, so each new face restarts there.
    if (++corner_ == run.size()) ++face_, corner_ = 2;
    return triangle;
}

}  // namespace phys_collision::shapes::convex_hull
