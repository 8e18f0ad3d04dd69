#pragma once

#include "rararerud_core/index_error.hpp"

#include "tarquen_math/spatial/spatial_inertia.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace rararerud_core::model::link {

/// A rigid link of the kinematic tree; link 0 is the world link.
struct Link {
    /// None only for the world link.
    std::optional<std::uint64_t> parent;
    /// In the order the children were added.
    std::vector<std::uint64_t> children;
    /// In the order the colliders were added.
    std::vector<std::uint64_t> colliders;
    /// Tree transform: from the parent's frame to this link's frame with the joint at zero.
    tarquen_math::spatial::transform::PluckerTransform joint_transform;
    /// Index of its joint; `kNoIndex` for the world link.
    std::uint64_t joint = kNoIndex;
    /// Given no inertia: a massless intermediate link that dynamics gives no force.
    bool is_virtual = false;

    friend bool operator==(const Link&, const Link&) = default;
};

/// One inertia per link, in the link's frame (model component, per-world override).
struct LinkInertias {
    std::vector<tarquen_math::spatial::spatial_inertia::RigidBodyInertia> inertias;

    friend bool operator==(const LinkInertias&, const LinkInertias&) = default;
};

}  // namespace rararerud_core::model::link
