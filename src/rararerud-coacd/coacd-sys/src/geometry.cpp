#include "geometry.hpp"

#include <phys_geom/convex_hull/build_convex_mesh.hpp>

#include <algorithm>

namespace coacd_sys {

std::vector<Tri> clip_surface(std::span<const Tri> surface, const Plane& plane) {
    std::vector<Tri> out;
    out.reserve(surface.size());
    std::vector<Vec3> polygon;
    for (const Tri& tri : surface) {
        const std::array<double, 3> s{plane.distance(tri[0]), plane.distance(tri[1]), plane.distance(tri[2])};
        if (s[0] == 0.0 && s[1] == 0.0 && s[2] == 0.0) {
            // A face on the plane bounds the side its material is on: the
            // side its outward normal leaves.
            if ((tri[1] - tri[0]).cross(tri[2] - tri[0]).dot(plane.normal) > 0.0) out.push_back(tri);
            continue;
        }
        if (s[0] <= 0.0 && s[1] <= 0.0 && s[2] <= 0.0) {
            out.push_back(tri);
            continue;
        }
        if (s[0] > 0.0 && s[1] > 0.0 && s[2] > 0.0) continue;
        polygon.clear();
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (s[i] <= 0.0) polygon.push_back(tri[i]);
            if ((s[i] < 0.0 && s[j] > 0.0) || (s[i] > 0.0 && s[j] < 0.0)) {
                polygon.push_back(tri[i] + (tri[j] - tri[i]) * (s[i] / (s[i] - s[j])));
            }
        }
        for (std::size_t k = 2; k < polygon.size(); ++k) out.push_back({polygon[0], polygon[k - 1], polygon[k]});
    }
    return out;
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
    std::vector<Eigen::Vector3f> single;
    single.reserve(points.size());
    for (const Vec3& p : points) single.push_back(p.cast<float>());
    const auto less = [](const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
        return std::lexicographical_compare(a.data(), a.data() + 3, b.data(), b.data() + 3);
    };
    std::sort(single.begin(), single.end(), less);
    single.erase(std::unique(single.begin(), single.end()), single.end());
    if (single.size() < 4) return std::nullopt;
    try {
        const auto result = phys_geom::convex_hull::build_convex_mesh(std::move(single), false);
        if (result.state != phys_geom::convex_hull::ConvexHullConstructState::Success) return std::nullopt;
        Hull hull;
        for (const Eigen::Vector3f& v : result.mesh.vertices) hull.vertices.push_back(v.cast<double>());
        for (std::size_t i = 0; i + 2 < result.mesh.indices.size(); i += 3) {
            hull.triangles.push_back({result.mesh.indices[i], result.mesh.indices[i + 1], result.mesh.indices[i + 2]});
        }
        if (hull.triangles.empty()) return std::nullopt;
        return hull;
    } catch (const phys_geom::convex_hull::ConvexHullConstructError&) {
        return std::nullopt;
    }
}

}  // namespace coacd_sys
