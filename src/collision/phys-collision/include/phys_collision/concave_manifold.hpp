#pragma once

// The manifold of a pair whose contacts come from several faces (the
// triangles under a height-field pair, the samples of an SDF pair): up to four
// contacts, each with its own normal. Conventions as in convex_contact_manifold.hpp.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/contact_candidate.hpp"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace phys_collision {

/// One contact of a concave pair, with its own normal.
struct ConcaveContact {
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    Eigen::Vector3f normal = Eigen::Vector3f::UnitX();
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
    float depth = 0.0f;
    std::uint32_t feature_id = 0;
};

/// The contacts of a concave pair after reduction.
struct ConcaveManifold {
    static constexpr std::size_t MAX_CONTACTS = 4;

    std::array<ConcaveContact, MAX_CONTACTS> contacts{};
    std::uint64_t count = 0;

    /// The first `MAX_CONTACTS` SDF contacts, numbered by their position, in
    /// world axes and in the caller's shape order (turned round when the
    /// record's flip is set).
    static ConcaveManifold from_contacts(
        std::span<const collision_tasks::sdf_pair_tester::SdfContactCandidate> contacts,
        const collision_tasks::SdfPair& record);
};

}  // namespace phys_collision
