#include "geometry.hpp"

#include <phys_geom/convex_hull/convex_hull.hpp>
#include <phys_geom/convex_hull/hull_points.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace coacd_sys {

namespace {

// A piece of a finely tessellated mesh may need more faces than a collider
// hull is allowed; its parts are capped by `max_ch_vertex` instead.
constexpr std::uint32_t kMaxHullFaces = 1u << 20;
// A fold shows as a vertex this far (fraction of the hull's diagonal) in
// front of a face; faces lower than the sliver height (same fraction) have
// planes too uncertain to ask.
constexpr double kSliverHeight = 1e-3;
constexpr double kConvexTolerance = 1e-4;

// Polygon points lying in the cutting plane: vertices exactly on it and the
// points where edges cross it. Edges between two such points that the
// neighbouring triangle does not cancel bound the cut.
struct ClipPoint {
    Vec3 p;
    bool in_plane;
};

std::vector<Tri> clip(std::span<const Tri> surface, const Plane& plane, std::vector<Edge>* seam) {
    std::vector<Tri> out;
    out.reserve(surface.size());
    std::vector<ClipPoint> polygon;
    const auto add_seam = [&] {
        if (seam == nullptr || polygon.size() < 3) return;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const ClipPoint& a = polygon[i];
            const ClipPoint& b = polygon[(i + 1) % polygon.size()];
            if (a.in_plane && b.in_plane) seam->push_back({a.p, b.p});
        }
    };
    for (const Tri& tri : surface) {
        const std::array<double, 3> s{plane.distance(tri[0]), plane.distance(tri[1]), plane.distance(tri[2])};
        if (s[0] == 0.0 && s[1] == 0.0 && s[2] == 0.0) {
            // A face on the plane bounds the side its material is on: the
            // side its outward normal leaves.
            if ((tri[1] - tri[0]).cross(tri[2] - tri[0]).dot(plane.normal) > 0.0) {
                out.push_back(tri);
                polygon = {{tri[0], true}, {tri[1], true}, {tri[2], true}};
                add_seam();
            }
            continue;
        }
        if (s[0] > 0.0 && s[1] > 0.0 && s[2] > 0.0) continue;
        polygon.clear();
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (s[i] <= 0.0) polygon.push_back({tri[i], s[i] == 0.0});
            if ((s[i] < 0.0 && s[j] > 0.0) || (s[i] > 0.0 && s[j] < 0.0)) {
                polygon.push_back({tri[i] + (tri[j] - tri[i]) * (s[i] / (s[i] - s[j])), true});
            }
        }
        add_seam();
        if (s[0] <= 0.0 && s[1] <= 0.0 && s[2] <= 0.0) {
            out.push_back(tri);
            continue;
        }
        for (std::size_t k = 2; k < polygon.size(); ++k) out.push_back({polygon[0].p, polygon[k - 1].p, polygon[k].p});
    }
    return out;
}

}  // namespace

std::vector<Tri> clip_surface(std::span<const Tri> surface, const Plane& plane) { return clip(surface, plane, nullptr); }

std::vector<Tri> clip_surface(std::span<const Tri> surface, const Plane& plane, std::vector<Edge>& seam) {
    return clip(surface, plane, &seam);
}

bool bounds_volume(std::span<const Tri> triangles) {
    using Key = std::array<double, 3>;
    const auto key = [](const Vec3& v) { return Key{v.x(), v.y(), v.z()}; };
    std::map<std::pair<Key, Key>, int> runs;
    for (const Tri& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            const Key from = key(t[k]);
            const Key to = key(t[(k + 1) % 3]);
            runs[{std::min(from, to), std::max(from, to)}] += from < to ? 1 : -1;
        }
    }
    return std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run.second == 0; });
}

double six_volume(std::span<const Tri> triangles, const Vec3& origin) {
    double six = 0.0;
    for (const Tri& t : triangles) six += (t[0] - origin).dot((t[1] - origin).cross(t[2] - origin));
    return six;
}

std::optional<Vec3> intersect_planes(const Plane& a, const Plane& b, const Plane& c) {
    Eigen::Matrix3d m;
    m.row(0) = a.normal.transpose();
    m.row(1) = b.normal.transpose();
    m.row(2) = c.normal.transpose();
    const double det = m.determinant();
    if (std::abs(det) < 1e-9) return std::nullopt;
    return m.inverse() * Vec3(a.offset, b.offset, c.offset);
}

std::pair<Vec3, Vec3> bounds_of(std::span<const Tri> triangles) {
    Vec3 low = triangles.front()[0];
    Vec3 high = low;
    for (const Tri& t : triangles) {
        for (const Vec3& v : t) {
            low = low.cwiseMin(v);
            high = high.cwiseMax(v);
        }
    }
    return {low, high};
}

Eigen::Matrix3d principal_axes(std::span<const Vec3> points) {
    Vec3 mean = Vec3::Zero();
    for (const Vec3& p : points) mean += p;
    mean /= static_cast<double>(points.size());
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (const Vec3& p : points) covariance += (p - mean) * (p - mean).transpose();
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
    Eigen::Matrix3d axes;
    for (int k = 0; k < 3; ++k) {
        Vec3 axis = solver.eigenvectors().col(2 - k).normalized();
        // An eigenvector's sign is arbitrary; fix it so the results are too.
        Eigen::Index largest = 0;
        axis.cwiseAbs().maxCoeff(&largest);
        if (axis[largest] < 0.0) axis = -axis;
        axes.col(k) = axis;
    }
    if (axes.determinant() < 0.0) axes.col(2) = -axes.col(2);
    return axes;
}

Tri Hull::triangle(std::size_t t) const {
    return {vertices[triangles[t][0]], vertices[triangles[t][1]], vertices[triangles[t][2]]};
}

bool Hull::contains(const Vec3& p, double tolerance) const {
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Tri c = triangle(t);
        const Vec3 normal = (c[1] - c[0]).cross(c[2] - c[0]);
        const double length = normal.norm();
        if (length > 0.0 && normal.dot(p - c[0]) > tolerance * length) return false;
    }
    return true;
}

double Hull::volume() const {
    double six = 0.0;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Tri c = triangle(t);
        six += c[0].dot(c[1].cross(c[2]));
    }
    return six / 6.0;
}

// No vertex lies in front of a face; faces fanned into slivers have no
// reliable plane and are not asked.
bool Hull::convex() const {
    const double diagonal = (max() - min()).norm();
    const double tolerance = kConvexTolerance * diagonal;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Tri c = triangle(t);
        const Vec3 normal = (c[1] - c[0]).cross(c[2] - c[0]);
        const double longest = std::max({(c[1] - c[0]).norm(), (c[2] - c[1]).norm(), (c[0] - c[2]).norm()});
        if (!(normal.norm() > kSliverHeight * diagonal * longest)) continue;
        const Vec3 unit = normal.normalized();
        for (const Vec3& v : vertices) {
            if (unit.dot(v - c[0]) > tolerance) return false;
        }
    }
    return true;
}

Vec3 Hull::min() const {
    Vec3 low = vertices.front();
    for (const Vec3& v : vertices) low = low.cwiseMin(v);
    return low;
}

Vec3 Hull::max() const {
    Vec3 high = vertices.front();
    for (const Vec3& v : vertices) high = high.cwiseMax(v);
    return high;
}

std::optional<Hull> build_hull(std::span<const Vec3> points) {
    if (points.size() < 4) return std::nullopt;
    phys_geom::convex_hull::ConvexHullParams params = phys_geom::convex_hull::mesh_hull_params(false);
    params.quick_hull.max_faces = kMaxHullFaces;
    try {
        // Single-precision points, as the hull is stored in single precision.
        std::vector<Vec3> rounded;
        rounded.reserve(points.size());
        for (const Vec3& p : points) rounded.push_back(p.cast<float>().cast<double>());
        const std::vector<Vec3> kept = phys_geom::convex_hull::dedup_close_points(std::move(rounded));
        const auto shifted = phys_geom::convex_hull::shift_points_f64(kept, params);
        const auto hull = phys_geom::convex_hull::new_impl(shifted.points, params.quick_hull);
        if (hull.state != phys_geom::convex_hull::ConvexHullConstructState::Success) return std::nullopt;
        const phys_geom::convex_hull::ConvexMesh mesh = hull.to_convex_mesh();
        Hull out;
        for (const Eigen::Vector3f& v : mesh.vertices) out.vertices.push_back(v.cast<double>());
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            out.triangles.push_back({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
        }
        if (out.triangles.empty()) return std::nullopt;
        return out;
    } catch (const phys_geom::convex_hull::ConvexHullConstructError&) {
        return std::nullopt;
    }
}

}  // namespace coacd_sys
