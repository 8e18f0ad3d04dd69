/*
 * Answers signed distance and triangle-box overlap queries, the former through a tree of bounding
 * boxes. Building it computes edge data for the closest-point search and ray data for one fixed
 * direction, in arrays parallel to the triangles, then stores the nodes in one vector with the
 * root at 0. A signed distance takes one walk for the nearest squared distance and, for points
 * within the root box, a second along the fixed ray, where an odd number of crossings means
 * inside. A ray that grazes an edge is settled by summed solid angles instead.
 */
#include "rararerud_sdf_cooking/bvh.hpp"

#include "rararerud_sdf_cooking/winding.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/small_vector.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace rararerud_sdf_cooking::bvh {

namespace {

constexpr float kParallelDet = 1.1920929e-7f;
constexpr float kMinRayT = 1.1920929e-7f;
// A crossing this close (in barycentric terms) to an edge or vertex of its
// triangle may be counted once per triangle sharing that edge.
constexpr float kGrazingBarycentric = 1e-5f;

const Eigen::Vector3f& corner(const Triangle& t, int i) { return t.vertices[i]; }

// IEEE total order key: negative NaNs, -inf .. -0, +0 .. +inf, positive NaNs.
std::int32_t total_order_key(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    // Flips all bits but the sign of negative values, so that larger magnitudes sort lower: -1.0f
    // (0xBF800000) becomes 0xC07FFFFF and -2.0f (0xC0000000) becomes 0xBFFFFFFF, which is the
    // smaller signed integer.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Zero for a point within the box, otherwise a lower bound for the squared distance to anything in
// the node. From (3, 0.5, -2) to the unit box the gaps are 2, 0 and 2, giving 8.
float squared_distance_to_box(const Eigen::Vector3f& p, const SdfBvhNode& node) {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float gap = p[axis] < node.min[axis] ? node.min[axis] - p[axis]
                          : p[axis] > node.max[axis] ? p[axis] - node.max[axis]
                                                     : 0.0f;
        sum += gap * gap;
    }
    return sum;
}

// Tries the regions nearest to the corners, then the edges, then the face. The order matters,
// since each test assumes that the earlier ones failed.
Eigen::Vector3f closest_point(const Eigen::Vector3f& p, const Triangle& t, const TriangleCalcData& calc) {
    const Eigen::Vector3f& a = corner(t, 0);
    const Eigen::Vector3f& b = corner(t, 1);
    const Eigen::Vector3f& c = corner(t, 2);
    const Eigen::Vector3f ap = p - a;
    const float d1 = calc.ab.dot(ap);
    const float d2 = calc.ac.dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Eigen::Vector3f bp = p - b;
    const float d3 = calc.ab.dot(bp);
    const float d4 = calc.ac.dot(bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const Eigen::Vector3f cp = p - c;
    const float d5 = calc.ab.dot(cp);
    const float d6 = calc.ac.dot(cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vc = d1 * d4 - d3 * d2;
    // For a = (0,0,0), b = (2,0,0), c = (0,2,0) and p = (1,-1,0), d1 = 2, d2 = d3 = d4 = -2 and vc
    // = -8, so the point lies off edge ab. The factor 2 * 0.25 then gives (1,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + calc.ab * (d1 * calc.inv_ab_len2);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + calc.ac * (d2 * calc.inv_ac_len2);
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) return b + calc.bc * (calc.bc.dot(bp) * calc.inv_bc_len2);
    const float denom = 1.0f / (va + vb + vc);
    // Within the face, vb and vc divided by the sum of all three are the barycentric weights of b
    // and c.
    return a + calc.ab * (vb * denom) + calc.ac * (vc * denom);
}

float nearest_squared_distance(const Eigen::Vector3f& p, const SdfBuildBvh& bvh) {
    float best = std::numeric_limits<float>::infinity();
    struct Entry {
        std::uint32_t node;
        float distance;
    };
    vorrik_utils::SmallVector<Entry, 64> stack;
    stack.push_back({0, 0.0f});
    while (!stack.empty()) {
        const Entry entry = stack[stack.size() - 1];
        stack.remove(stack.size() - 1);
        // The best distance may have shrunk since the entry was pushed: a far child at 9 is
        // dropped here once the near one has brought best down to 4.
        if (entry.distance > best) continue;
        const SdfBvhNode& node = bvh.nodes[entry.node];
        if (node.leaf) {
            for (std::uint8_t i = 0; i < node.triangle_count; ++i) {
                const std::uint32_t t = node.items[i];
                best = std::min(best, (p - closest_point(p, bvh.triangles[t], bvh.calc[t])).squaredNorm());
            }
            continue;
        }
        const float left = squared_distance_to_box(p, bvh.nodes[node.items[0]]);
        const float right = squared_distance_to_box(p, bvh.nodes[node.items[1]]);
        const bool left_first = left <= right;
        const Entry near{left_first ? node.items[0] : node.items[1], left_first ? left : right};
        const Entry far{left_first ? node.items[1] : node.items[0], left_first ? right : left};
        if (best >= near.distance) {
            // The near child goes on top of the stack and is opened first, which lowers best early
            // and prunes more of the rest.
            if (best >= far.distance) stack.push_back(far);
            stack.push_back(near);
        }
    }
    return best;
}

// Intersects the ray's intervals between the planes of each axis. Entry starts at 0, so a box
// wholly behind the point fails. Taking min as the near plane is right only for positive
// directions.
bool ray_meets_box(const Eigen::Vector3f& p, const Eigen::Vector3f& inverse, const SdfBvhNode& node) {
    float entry = 0.0f;
    float exit = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(inverse[axis])) {
            if (p[axis] < node.min[axis] || p[axis] > node.max[axis]) return false;
            continue;
        }
        entry = std::max(entry, (node.min[axis] - p[axis]) * inverse[axis]);
        exit = std::min(exit, (node.max[axis] - p[axis]) * inverse[axis]);
    }
    return exit >= entry;
}

enum class Crossings { Even, Odd, Grazing };

// Counts crossings of the fixed ray; a crossing at an edge or vertex makes
// the count meaningless, so it is reported instead of counted.
Crossings count_crossings(const Eigen::Vector3f& p, const SdfBuildBvh& bvh) {
    // With a negative component, near and far planes would trade places in ray_meets_box, and
    // boxes on the ray would be skipped.
    vorrik_utils::check::that((bvh.one_over_direction.array() > 0.0f).all(), "one_over_direction > 0");
    std::size_t count = 0;
    vorrik_utils::SmallVector<std::uint32_t, 64> stack;
    stack.push_back(0);
    while (!stack.empty()) {
        const SdfBvhNode& node = bvh.nodes[stack[stack.size() - 1]];
        stack.remove(stack.size() - 1);
        if (!ray_meets_box(p, bvh.one_over_direction, node)) continue;
        if (!node.leaf) {
            stack.push_back(node.items[1]);
            stack.push_back(node.items[0]);
            continue;
        }
        for (std::uint8_t i = 0; i < node.triangle_count; ++i) {
            const std::uint32_t t = node.items[i];
            const ParityRayData& ray = bvh.parity[t];
            if (!ray.valid) continue;
            const Eigen::Vector3f t0 = p - corner(bvh.triangles[t], 0);
            // Solves p + distance * direction = a + u * ab + v * ac. The cross products and the
            // determinant were prepared per triangle for the fixed direction, so three dot
            // products are enough.
            const float u = ray.dir_cross_ac.dot(t0) * ray.inv_det;
            const float v = ray.ab_cross_dir.dot(t0) * ray.inv_det;
            const float distance = ray.normal.dot(t0) * ray.inv_det;
            // Drops crossings behind the point or practically at it, as only those ahead count for
            // parity.
            if (distance <= kMinRayT) continue;
            const float e = kGrazingBarycentric;
            // Clear misses go first, widened by e, so that what remains near a border counts as
            // grazing: u = -0.01 is a miss, u = 0.000005 with v = 0.3 grazes, and u = v = 0.3 is
            // counted.
            if (u < -e || v < -e || u + v > 1.0f + e || u > 1.0f + e) continue;
            if (u <= e || v <= e || u + v >= 1.0f - e) return Crossings::Grazing;
            ++count;
        }
    }
    return count % 2 == 1 ? Crossings::Odd : Crossings::Even;
}

// Generalised winding number: the solid angles of all triangles over 4 pi.
// Edge and vertex rays do not exist for it, so it settles grazing cases.
double winding_number(const Eigen::Vector3f& p, const SdfBuildBvh& bvh) {
    double total = 0.0;
    for (const Triangle& t : bvh.triangles) total += triangle_solid_angle(p, t);
    return total / (4.0 * std::numbers::pi);
}

}  // namespace

// The inverse lengths read ab, ac and bc, so those members have to be declared ahead of them. An
// edge of zero length would give an infinite inverse; the builder drops such triangles beforehand.
TriangleCalcData::TriangleCalcData(const Triangle& t)
    : ab(corner(t, 1) - corner(t, 0)),
      ac(corner(t, 2) - corner(t, 0)),
      bc(corner(t, 2) - corner(t, 1)),
      inv_ab_len2(1.0f / ab.squaredNorm()),
      inv_ac_len2(1.0f / ac.squaredNorm()),
      inv_bc_len2(1.0f / bc.squaredNorm()) {}

ParityRayData::ParityRayData(const Eigen::Vector3f& ab, const Eigen::Vector3f& ac, const Eigen::Vector3f& direction)
    : dir_cross_ac(direction.cross(ac)), ab_cross_dir(ab.cross(direction)), normal(ab.cross(ac)) {
    // Approaches zero as the ray becomes parallel to the triangle's plane. Such a triangle is
    // marked invalid, and count_crossings passes over it.
    const float det = ab.dot(dir_cross_ac);
    valid = std::isfinite(det) && std::abs(det) > kParallelDet;
    inv_det = valid ? 1.0f / det : 0.0f;
}

SdfBuildBvh::SdfBuildBvh(std::vector<Triangle> triangles_in) : triangles(std::move(triangles_in)) {
    // The queries start at nodes[0] and index calc and parity by triangle, so there must be a
    // triangle and the three arrays must stay in step.
    vorrik_utils::check::that(!triangles.empty(), "!triangles.is_empty()");
    calc.reserve(triangles.size());
    parity.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        calc.emplace_back(t);
        parity.emplace_back(calc.back().ab, calc.back().ac, kParityRayDirection);
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float d = kParityRayDirection[axis];
        // The floor limits the inverse to 1e15, so a zero component does not give infinity.
        one_over_direction[axis] = std::copysign(1.0f, d) / std::max(std::abs(d), 1e-15f);
    }
    std::vector<std::uint32_t> all(triangles.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    // Sets above 8 are halved, so the leaves of a split tree hold at least 4 triangles (9 gives 4
    // and 5). The nodes then number less than half the triangles, which fits the reserve.
    nodes.reserve(2 * (triangles.size() / 4 + 1));
    build_node(std::move(all));
}

// Takes its slot before recursing, so the root gets index 0 and a parent precedes its children;
// WindingNumbers relies on that order. The items hold triangle indices in a leaf and two node
// indices otherwise. Nodes are addressed by index because push_back may move the vector.
std::uint32_t SdfBuildBvh::build_node(std::vector<std::uint32_t> indices) {
    SdfBvhNode node;
    node.min = Eigen::Vector3f::Constant(std::numeric_limits<float>::infinity());
    node.max = Eigen::Vector3f::Constant(-std::numeric_limits<float>::infinity());
    for (const std::uint32_t i : indices) {
        for (const Eigen::Vector3f& v : triangles[i].vertices) {
            for (int axis = 0; axis < 3; ++axis) {
                node.min[axis] = std::fmin(node.min[axis], v[axis]);
                node.max[axis] = std::fmax(node.max[axis], v[axis]);
            }
        }
    }
    const auto index = static_cast<std::uint32_t>(nodes.size());
    nodes.push_back(node);
    if (indices.size() <= 8) {
        nodes[index].triangle_count = static_cast<std::uint8_t>(indices.size());
        std::copy(indices.begin(), indices.end(), nodes[index].items.begin());
        return index;
    }
    const Eigen::Vector3f extent = node.max - node.min;
    const int axis = extent.x() >= extent.y() && extent.x() >= extent.z() ? 0 : extent.y() >= extent.z() ? 1 : 2;
    const auto centre = [&](std::uint32_t i) {
        const auto& v = triangles[i].vertices;
        const float low = std::fmin(std::fmin(v[0][axis], v[1][axis]), v[2][axis]);
        const float high = std::fmax(std::fmax(v[0][axis], v[1][axis]), v[2][axis]);
        return total_order_key((low + high) * 0.5f);
    };
    // Integer keys give a consistent order even for NaN, and the stable sort keeps equal centres
    // in their previous order, so the same input yields the same tree.
    std::stable_sort(indices.begin(), indices.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return centre(a) < centre(b); });
    // Splitting by count leaves neither side empty, even if all centres coincide, and keeps the
    // recursion depth logarithmic.
    const std::size_t half = indices.size() / 2;
    std::vector<std::uint32_t> right(indices.begin() + static_cast<std::ptrdiff_t>(half), indices.end());
    indices.resize(half);
    const std::uint32_t left_child = build_node(std::move(indices));
    const std::uint32_t right_child = build_node(std::move(right));
    nodes[index].leaf = false;
    nodes[index].items[0] = left_child;
    nodes[index].items[1] = right_child;
    return index;
}

bool inside_by_crossings(const Eigen::Vector3f& p, const SdfBuildBvh& bvh) {
    switch (count_crossings(p, bvh)) {
        case Crossings::Odd: return true;
        case Crossings::Even: return false;
        // A closed surface gives about 1 or -1 inside, depending on its winding, and about 0
        // outside, so the absolute value accepts both orientations. This sum visits all triangles,
        // not just those near the ray.
        case Crossings::Grazing: return std::abs(winding_number(p, bvh)) > 0.5;
    }
    vorrik_utils::check::unreachable();
}

float signed_distance_to_mesh(const Eigen::Vector3f& point, const SdfBuildBvh& bvh) {
    const float d = std::sqrt(nearest_squared_distance(point, bvh));
    // On the surface the sign has no meaning, so the result is plain zero and no ray is cast.
    if (d <= 1e-7f) return 0.0f;
    const SdfBvhNode& root = bvh.nodes[0];
    // A point outside the root box cannot be enclosed by the mesh, which spares it the ray walk.
    const bool in_root = (point.array() >= root.min.array()).all() && (point.array() <= root.max.array()).all();
    return in_root && inside_by_crossings(point, bvh) ? -d : d;
}

// Looks for an axis on which triangle and box project apart: the box axes, the edges crossed with
// them, and the triangle's normal. Comparisons are strict, so mere touching counts as overlap.
bool triangle_aabb_overlaps(const Triangle& triangle, const Eigen::Vector3f& min, const Eigen::Vector3f& max) {
    const Eigen::Vector3f centre = (min + max) * 0.5f;
    const Eigen::Vector3f h = (max - min) * 0.5f;
    const std::array<Eigen::Vector3f, 3> v{triangle.vertices[0] - centre, triangle.vertices[1] - centre,
                                           triangle.vertices[2] - centre};
    const auto low = [](float a, float b, float c) { return std::fmin(std::fmin(a, b), c); };
    const auto high = [](float a, float b, float c) { return std::fmax(std::fmax(a, b), c); };
    for (int axis = 0; axis < 3; ++axis) {
        if (high(v[0][axis], v[1][axis], v[2][axis]) < -h[axis] || low(v[0][axis], v[1][axis], v[2][axis]) > h[axis]) {
            return false;
        }
    }
    const auto separated = [&](const Eigen::Vector3f& axis) {
        const float p0 = v[0].dot(axis);
        const float p1 = v[1].dot(axis);
        const float p2 = v[2].dot(axis);
        // Half the length of the box's projection onto the axis: half extents of 1 and the axis
        // (1,1,0) give 2, so corners projecting to 2.5, 3 and 4 are apart from the box.
        const float radius = h.x() * std::abs(axis.x()) + h.y() * std::abs(axis.y()) + h.z() * std::abs(axis.z());
        return low(p0, p1, p2) > radius || high(p0, p1, p2) < -radius;
    };
    const std::array<Eigen::Vector3f, 3> edges{v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    for (const Eigen::Vector3f& edge : edges) {
        for (int u = 0; u < 3; ++u) {
            const Eigen::Vector3f axis = edge.cross(Eigen::Vector3f::Unit(u));
            // An edge parallel to the box axis gives a near-zero vector that can separate nothing.
            // Leaving an axis out can only report an overlap too many, never miss one.
            if (axis.squaredNorm() <= 1e-14f) continue;
            if (separated(axis)) return false;
        }
    }
    const Eigen::Vector3f normal = edges[0].cross(edges[1]);
    if (normal.squaredNorm() <= 1e-14f) return true;
    return !separated(normal);
}

}  // namespace rararerud_sdf_cooking::bvh
