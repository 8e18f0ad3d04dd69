#pragma once

// Exact signed distance from points to a triangle set through a bounding
// volume hierarchy, and the triangle-box overlap test of SDF cooking.

#include <phys_geom/shape.hpp>

#include <Eigen/Dense>

#include <array>
#include <cstdint>
#include <vector>

namespace rararerud_sdf_cooking::bvh {

using phys_geom::shape::Triangle;

/// Edge vectors and reciprocal squared edge lengths, computed once.
struct TriangleCalcData {
    Eigen::Vector3f ab, ac, bc;
    float inv_ab_len2, inv_ac_len2, inv_bc_len2;

    explicit TriangleCalcData(const Triangle& triangle);
};

/// The fixed direction of the inside test's ray.
inline const Eigen::Vector3f kParityRayDirection{0.8395856f, 0.31181428f, 0.44482332f};

/// Ray-triangle intersection terms for the fixed ray direction.
struct ParityRayData {
    Eigen::Vector3f dir_cross_ac, ab_cross_dir, normal;
    float inv_det;
    /// False when the ray runs parallel to the triangle (|det| <= 2^-23).
    bool valid;

    ParityRayData(const Eigen::Vector3f& ab, const Eigen::Vector3f& ac, const Eigen::Vector3f& direction);
};

struct SdfBvhNode {
    Eigen::Vector3f min, max;
    bool leaf = true;
    std::uint8_t triangle_count = 0;
    /// Leaf: the first `triangle_count` entries. Interior: left and right
    /// child in entries 0 and 1.
    std::array<std::uint32_t, 8> items{};
};

class SdfBuildBvh {
public:
    /// `triangles` must not be empty.
    explicit SdfBuildBvh(std::vector<Triangle> triangles);

    /// Appends the subtree over `indices`; returns its top node.
    std::uint32_t build_node(std::vector<std::uint32_t> indices);

    std::vector<Triangle> triangles;
    std::vector<TriangleCalcData> calc;
    std::vector<ParityRayData> parity;
    /// Root first; children after their parent.
    std::vector<SdfBvhNode> nodes;
    Eigen::Vector3f one_over_direction;
};

/// Whether the fixed ray from `point` crosses the closed surface an odd
/// number of times; a ray through an edge or vertex asks the winding number.
/// Points on the surface may go either way.
bool inside_by_crossings(const Eigen::Vector3f& point, const SdfBuildBvh& bvh);

/// Negative inside the closed surface, 0 within 1e-7 of it.
float signed_distance_to_mesh(const Eigen::Vector3f& point, const SdfBuildBvh& bvh);

/// Whether the triangle touches the box (touching counts).
bool triangle_aabb_overlaps(const Triangle& triangle, const Eigen::Vector3f& min, const Eigen::Vector3f& max);

}  // namespace rararerud_sdf_cooking::bvh
