#pragma once

// Manifold convention, shared by every tester, every batch and the contact
// pipeline. Let S1 be the shape the caller named first and S2 the second:
//   - normal: one unit vector per pair, pointing from S2 toward S1 (moving S1
//     along it separates the shapes);
//   - depth: positive when the shapes overlap, minus the gap when apart;
//   - contact offset: a point on S1's surface (its deepest point into S2),
//     relative to S1's centre, in world axes; the matching point on S2 is
//     offset + depth × normal;
//   - offset of B: S2's centre minus S1's centre, in world axes;
//   - at most four contacts; entries 0 .. count − 1 are valid.

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>

namespace phys_collision {

/// One contact of a convex manifold: its offset from S1, depth and feature id.
struct ContactPoint {
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float depth = 0.0f;
    std::uint32_t feature_id = 0;
};

/// The contacts of one convex pair, sharing one normal.
struct ConvexContactManifold {
    static constexpr std::size_t MAX_CONTACTS = 4;

    std::array<ContactPoint, MAX_CONTACTS> contacts{};
    std::uint64_t count = 0;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    Eigen::Vector3f normal = Eigen::Vector3f::UnitX();
};

}  // namespace phys_collision
