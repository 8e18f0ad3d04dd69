// The closest hit of a ray with a height field: clip the ray to the box, walk
// the cells under it in order, skip cells whose height range the ray misses,
// and intersect the two triangles of the others.

#include "phys_collision/height_field/shape.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace phys_collision::height_field::shape {

namespace {

constexpr float EPS = 1e-6f;
constexpr float INF = std::numeric_limits<float>::infinity();

// Minimum and maximum keeping the old value against a NaN operand.
float keep_min(float old, float x) { return x < old ? x : old; }
float keep_max(float old, float x) { return x > old ? x : old; }

// Truncation of a non-negative float to an index, saturating.
std::size_t to_index(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 1.8446744e19f) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(x);
}

// State of the walk along one grid axis: the cell step, the ray parameter at the next cell border,
// and the parameter distance between borders. The defaults describe an axis the ray does not move
// along, whose border is never reached.
struct Axis {
    int step = 0;
    float next = INF;
    float increment = 0.0f;
};

Axis stepping(float direction, float origin, std::size_t index, float spacing, float half_extent) {
    if (std::abs(direction) <= EPS) return {};
    // Moving up, the next border is the cell's far side, index + 1; moving down it is the near
    // side, index. With spacing 1, half extent 2, origin -2.5 and direction 1, cell 0 is left at x
    // = -1, so next is (1 - 2 + 2.5) / 1 = 1.5. The increment comes out positive both ways.
    if (direction > 0.0f) {
        return {1, (static_cast<float>(index + 1) * spacing - half_extent - origin) / direction, spacing / direction};
    }
    return {-1, (static_cast<float>(index) * spacing - half_extent - origin) / direction, -spacing / direction};
}

struct Hit {
    float t;
    Eigen::Vector3f normal;
};

// Möller-Trumbore test: u and b are the barycentric weights of tri[1] and tri[2], and t is the ray
// parameter. The weights get a small tolerance so that a ray along a shared edge does not slip
// between two triangles.
std::optional<Hit> hit_triangle(const Triangle& tri, const shapes::Ray& ray, const std::optional<Hit>& best) {
    const Eigen::Vector3f& o = ray.origin;
    const Eigen::Vector3f& v = ray.direction;
    const Eigen::Vector3f e1 = tri[1] - tri[0];
    const Eigen::Vector3f e2 = tri[2] - tri[0];
    const Eigen::Vector3f q = v.cross(e2);
    const float det = e1.dot(q);
    // A determinant near zero means the ray is nearly parallel to the triangle's plane, and the
    // divisions below would blow up.
    if (std::abs(det) <= EPS) return std::nullopt;
    const Eigen::Vector3f s = o - tri[0];
    const float u = s.dot(q) / det;
    if (u < -EPS || u > 1.000001f) return std::nullopt;
    const Eigen::Vector3f w = s.cross(e1);
    const float b = v.dot(w) / det;
    if (b < -EPS || u + b > 1.000001f) return std::nullopt;
    const float t = e2.dot(w) / det;
    const float limit = best ? best->t : ray.max_distance;
    if (t < -EPS || t > limit + EPS) return std::nullopt;
    if (ray.solid != 0 && t <= EPS) return std::nullopt;
    Eigen::Vector3f normal = e1.cross(e2).normalized();
    // The returned normal faces against the ray whichever side was struck. For a ray going
    // straight down on a flat cell, the winding gives (0, -1, 0), which is turned into (0, 1, 0).
    if (normal.dot(v) > 0.0f) normal = -normal;
    return Hit{t <= EPS ? 0.0f : t, normal};
}

}  // namespace

std::optional<shapes::RayHit> HeightField::raycast(const shapes::Ray& ray) const {
    const Eigen::Vector3f& o = ray.origin;
    const Eigen::Vector3f& v = ray.direction;
    const phys_geom::aabb3::Aabb3 box = compute_aabb();
    float t_min = 0.0f;
    float t_max = ray.max_distance;
    for (int axis = 0; axis < 3; ++axis) {
        // A parallel ray never crosses this pair of faces, so it either lies between them
        // throughout or misses the box.
        if (std::abs(v[axis]) <= EPS) {
            if (o[axis] < box.min[axis] || o[axis] > box.max[axis]) return std::nullopt;
            continue;
        }
        const float t1 = (box.min[axis] - o[axis]) / v[axis];
        const float t2 = (box.max[axis] - o[axis]) / v[axis];
        t_min = keep_max(t_min, std::min(t1, t2));
        t_max = keep_min(t_max, std::max(t1, t2));
        if (t_min > t_max) return std::nullopt;
    }
    const float t0 = std::max(t_min, 0.0f);
    if (t0 > t_max) return std::nullopt;

    const float hx = box.max.x();
    const float hz = box.max.z();
    // An entry point on the far border would index one cell too many: with 5 columns of size 1 and
    // hx = 2, x = 2 gives 4, which is clamped to the last cell, 3.
    std::size_t col = std::min(to_index(std::max(o.x() + t0 * v.x() + hx, 0.0f) / cell_size_x_), ncol_ - 2);
    std::size_t row = std::min(to_index(std::max(o.z() + t0 * v.z() + hz, 0.0f) / cell_size_z_), nrow_ - 2);
    Axis x = stepping(v.x(), o.x(), col, cell_size_x_, hx);
    Axis z = stepping(v.z(), o.z(), row, cell_size_z_, hz);

    std::optional<Hit> best;
    float t_cur = t0;
    while (col + 1 < ncol_ && row + 1 < nrow_) {
        // The index follows the row-major cell order in which new_basic fills the ranges; the two
        // must change together.
        const auto [lo, hi] = vorrik_utils::check::at(cell_height_ranges_, row * (ncol_ - 1) + col);
        const float t_exit = std::min(x.next, z.next);
        bool examined;
        if (std::abs(v.y()) <= EPS) {
            examined = lo <= o.y() + EPS && hi >= o.y() - EPS;
        } else {
            const float ta = (lo - o.y()) / v.y();
            const float tb = (hi - o.y()) / v.y();
            // Intersects the time the ray spends between the cell's heights with the time it
            // spends over the cell. From y = 5 falling at 1, heights 1 to 2 are passed during t =
            // 3 to 4, so a cell left at t = 2 is skipped.
            examined = std::min(std::max(ta, tb), std::min(t_exit, t_max)) + EPS >= std::max(std::min(ta, tb), t_cur);
        }
        if (examined) {
            if (const auto triangles = get_triangles(col, row)) {
                for (const Triangle& tri : *triangles) {
                    const std::optional<Hit> hit = hit_triangle(tri, ray, best);
                    if (hit && !(best && best->t <= hit->t)) best = hit;
                }
            }
        }
        // A vertical ray has no border to reach and stays in its one cell. Otherwise, once the
        // best hit lies before the exit, later cells cannot hold a nearer one. Stopping on an
        // infinite exit also keeps infinity minus infinity out of the comparison below.
        if (!std::isfinite(t_exit) || (best && t_exit >= best->t + EPS)) break;
        // Borders reached together mean that the ray passes through a grid corner, so both indices
        // advance at once.
        const bool both = std::abs(x.next - z.next) <= EPS;
        const bool step_x = both || x.next < z.next;
        const bool step_z = both || !step_x;
        // The indices are unsigned: stepping below 0 would wrap, and col + 1 would wrap back to 0
        // and pass the loop condition.
        if ((step_x && x.step < 0 && col == 0) || (step_z && z.step < 0 && row == 0)) break;
        if (step_x) {
            col = static_cast<std::size_t>(static_cast<std::int64_t>(col) + x.step);
            x.next += x.increment;
        }
        if (step_z) {
            row = static_cast<std::size_t>(static_cast<std::int64_t>(row) + z.step);
            z.next += z.increment;
        }
        if (t_exit > t_max) break;
        t_cur = t_exit;
    }
    if (!best) return std::nullopt;
    return shapes::RayHit{best->t, best->normal};
}

}  // namespace phys_collision::height_field::shape
