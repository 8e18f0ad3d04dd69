#pragma once

// Octree fields sampled from an exact distance function on a uniform grid.

#include "phys_collision/shapes/sdf/octree.hpp"

#include "morton_octree/bound.hpp"

#include <Eigen/Core>

#include <vector>

namespace sdf_test {

using phys_collision::shapes::sdf::octree::Aabb3;
using phys_collision::shapes::sdf::octree::SdfLeaf;
using phys_collision::shapes::sdf::octree::SdfOctreeField;

/// Corner values of the cell `bound`, corner 4·i + 2·j + k at the upper x, y, z faces for i, j, k = 1.
template <class Distance>
std::array<float, 8> corner_values(const Aabb3& bound, Distance&& distance) {
    std::array<float, 8> corners{};
    for (int c = 0; c < 8; ++c) {
        corners[c] =
            distance(Eigen::Vector3f((c & 4) ? bound.max.x() : bound.min.x(), (c & 2) ? bound.max.y() : bound.min.y(),
                                     (c & 1) ? bound.max.z() : bound.min.z()));
    }
    return corners;
}

/// Every cell of level `depth` as a leaf.
template <class Distance>
std::vector<SdfLeaf> uniform_leaves(const Aabb3& root, std::uint8_t depth, Distance&& distance) {
    std::vector<SdfLeaf> leaves;
    const std::uint32_t cells = std::uint32_t{1} << depth;
    for (std::uint32_t x = 0; x < cells; ++x) {
        for (std::uint32_t y = 0; y < cells; ++y) {
            for (std::uint32_t z = 0; z < cells; ++z) {
                const auto key = morton_octree::key::key_from_grid_coord({x, y, z}, depth, depth);
                leaves.push_back({corner_values(morton_octree::bound::leaf_bound(root, depth, key), distance), key});
            }
        }
    }
    return leaves;
}

template <class Distance>
SdfOctreeField uniform_field(const Aabb3& root, std::uint8_t depth, Distance&& distance) {
    return SdfOctreeField::from_leaves(root, depth, uniform_leaves(root, depth, distance));
}

inline float sphere_distance(const Eigen::Vector3f& p, float radius) { return p.norm() - radius; }

inline float box_distance(const Eigen::Vector3f& p, const Eigen::Vector3f& half_extents) {
    const Eigen::Vector3f q = p.cwiseAbs() - half_extents;
    return std::min(q.maxCoeff(), 0.0f) + q.cwiseMax(0.0f).norm();
}

}  // namespace sdf_test
