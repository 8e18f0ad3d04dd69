/*
 * Computes signed solid angles and winding numbers over a triangle tree, and tests whether a set
 * of triangles closes up. Construction sums each node from its children into one dipole with a
 * radius that encloses the node's box. A query then walks down from the root, takes the dipole for
 * far nodes and adds exact solid angles in near leaves. Dipoles share the tree's node indices, so
 * the tree must stay unchanged after construction.
 */
#include "rararerud_sdf_cooking/winding.hpp"

#include <vorrik_utils/small_vector.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace rararerud_sdf_cooking::bvh {

namespace {

// A node this many of its radii away is seen as a dipole; the far-field
// error then stays below a few percent of a whole winding.
constexpr double kFarFieldRatio = 2.0;

}  // namespace

double triangle_solid_angle(const Eigen::Vector3f& point, const Triangle& t) {
    const Eigen::Vector3d a = (t.vertices[0] - point).cast<double>();
    const Eigen::Vector3d b = (t.vertices[1] - point).cast<double>();
    const Eigen::Vector3d c = (t.vertices[2] - point).cast<double>();
    const double la = a.norm();
    const double lb = b.norm();
    const double lc = c.norm();
    const double numerator = a.dot(b.cross(c));
    const double denominator = la * lb * lc + a.dot(b) * lc + a.dot(c) * lb + b.dot(c) * la;
    // Using atan2 keeps the quadrant when the denominator is negative, as for a point close to the
    // face. The triangle (1,0,0), (0,1,0), (0,0,1) seen from the origin gives 2 * atan2(1, 1) =
    // pi/2, an eighth of the sphere. A point on a corner gives zero.
    return 2.0 * std::atan2(numerator, denominator);
}

bool closed_surface(std::span<const Triangle> triangles) {
    using Key = std::array<float, 3>;
    const auto key = [](const Eigen::Vector3f& v) { return Key{v.x(), v.y(), v.z()}; };
    // Per undirected edge: uses running from the smaller key, and from the larger.
    std::map<std::pair<Key, Key>, std::array<int, 2>> edges;
    for (const Triangle& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            const Key from = key(t.vertices[k]);
            const Key to = key(t.vertices[(k + 1) % 3]);
            // Two corners at one position leave an edge without a direction to count.
            if (from == to) return false;
            ++edges[{std::min(from, to), std::max(from, to)}][from < to ? 0 : 1];
        }
    }
    // A properly shared edge counts {1, 1}; an open border leaves a 0, and a flipped neighbour
    // gives {2, 0} or {0, 2}. An empty span passes as closed.
    return std::all_of(edges.begin(), edges.end(), [](const auto& edge) {
        return edge.second[0] == 1 && edge.second[1] == 1;
    });
}

WindingNumbers::WindingNumbers(const SdfBuildBvh& tree) : tree_(&tree), dipoles_(tree.nodes.size()) {
    // Children follow their parent, so a reverse walk meets them first.
    for (std::size_t n = tree.nodes.size(); n-- > 0;) {
        const SdfBvhNode& node = tree.nodes[n];
        Dipole& d = dipoles_[n];
        d.centre.setZero();
        d.normal_area.setZero();
        d.area = 0.0;
        if (node.leaf) {
            for (std::uint8_t i = 0; i < node.triangle_count; ++i) {
                const Triangle& t = tree.triangles[node.items[i]];
                const Eigen::Vector3d a = t.vertices[0].cast<double>();
                const Eigen::Vector3d normal =
                    0.5 * (t.vertices[1].cast<double>() - a).cross(t.vertices[2].cast<double>() - a);
                const double area = normal.norm();
                d.normal_area += normal;
                // The centre holds a sum of area times centroid until it is divided by the total
                // area below.
                d.centre += area * (a + t.vertices[1].cast<double>() + t.vertices[2].cast<double>()) / 3.0;
                d.area += area;
            }
        } else {
            for (int child = 0; child < 2; ++child) {
                const Dipole& c = dipoles_[node.items[child]];
                d.normal_area += c.normal_area;
                // The child's centre is already divided by its area, so it is weighted again here.
                d.centre += c.area * c.centre;
                d.area += c.area;
            }
        }
        // Without any area the division would give NaN, so the middle of the box stands in.
        d.centre = d.area > 0.0 ? Eigen::Vector3d(d.centre / d.area)
                                : Eigen::Vector3d(0.5 * (node.min + node.max).cast<double>());
        d.radius = 0.0;
        for (int corner = 0; corner < 8; ++corner) {
            const Eigen::Vector3d p((corner & 1) ? node.max.x() : node.min.x(), (corner & 2) ? node.max.y() : node.min.y(),
                                    (corner & 4) ? node.max.z() : node.min.z());
            // Reaching the farthest box corner, the radius covers all triangles of the node.
            d.radius = std::max(d.radius, (p - d.centre).norm());
        }
    }
}

double WindingNumbers::at(const Eigen::Vector3f& point) const {
    const Eigen::Vector3d p = point.cast<double>();
    double total = 0.0;
    vorrik_utils::SmallVector<std::uint32_t, 64> stack;
    stack.push_back(0);
    while (!stack.empty()) {
        const std::uint32_t n = stack[stack.size() - 1];
        stack.remove(stack.size() - 1);
        const Dipole& d = dipoles_[n];
        const Eigen::Vector3d offset = d.centre - p;
        const double distance = offset.norm();
        // A node of radius 1 is taken as a dipole beyond distance 2. The strict comparison also
        // keeps the distance above zero for the division.
        if (distance > kFarFieldRatio * d.radius) {
            // A small patch fills about its facing area over the squared distance: 0.01 seen
            // head-on from distance 1 adds 0.01. The sign agrees with triangle_solid_angle.
            total += d.normal_area.dot(offset) / (distance * distance * distance);
            continue;
        }
        const SdfBvhNode& node = tree_->nodes[n];
        if (node.leaf) {
            for (std::uint8_t i = 0; i < node.triangle_count; ++i) {
                total += triangle_solid_angle(point, tree_->triangles[node.items[i]]);
            }
            continue;
        }
        stack.push_back(node.items[1]);
        stack.push_back(node.items[0]);
    }
    return total / (4.0 * std::numbers::pi);
}

}  // namespace rararerud_sdf_cooking::bvh
