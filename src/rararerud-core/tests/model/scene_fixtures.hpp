#pragma once

// Small link trees shared by the scene and world-state tests.

#include "rararerud_core/model/scene_builder.hpp"

#include "../support/model_fixture.hpp"

#include <cstdint>
#include <optional>

namespace scene_fixtures {

namespace sb = rararerud_core::model::scene_builder;
namespace joint = rararerud_core::model::joint;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

inline RigidBodyInertia mass(float m) {
    RigidBodyInertia inertia;
    inertia.mass = m;
    return inertia;
}

/// A link on its joint at the parent's frame origin.
inline sb::LowLinkDesc link(std::uint64_t parent, std::uint8_t kind, std::optional<RigidBodyInertia> inertia) {
    return test_support::link(parent, kind, test_support::PluckerTransform::identity(), inertia);
}

using test_support::add_free_body;

/// World, floating body (links 1, 2) and a hinge child (link 3).
inline sb::LowPhySceneBuilder floating_with_hinge() {
    sb::LowPhySceneBuilder builder(2);
    const std::uint64_t body = add_free_body(builder, mass(2.0f));
    builder.add_link(link(body, joint::kHinge, mass(0.5f)));
    builder.compute_articulations();
    builder.compute_dof_to_link();
    return builder;
}

}  // namespace scene_fixtures
