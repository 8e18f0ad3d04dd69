#pragma once

// The manifold of a pair whose contacts come from several faces (the
// triangles under a height-field pair, the samples of an SDF pair): up to four
// contacts, each with its own normal. Conventions as in convex_contact_manifold.hpp.

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>

namespace phys_collision {

struct ConcaveContact {
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    Eigen::Vector3f normal = Eigen::Vector3f::UnitX();
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
    float depth = 0.0f;
    std::uint32_t feature_id = 0;
};

struct ConcaveManifold {
    static constexpr std::size_t MAX_CONTACTS = 4;

    std::array<ConcaveContact, MAX_CONTACTS> contacts{};
    std::uint64_t count = 0;
};

}  // namespace phys_collision
