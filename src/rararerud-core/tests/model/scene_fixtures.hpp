#pragma once

// Small link trees shared by the scene and world-state tests.

#include "rararerud_core/model/scene_builder.hpp"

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

inline sb::LowLinkDesc link(std::uint64_t parent, std::uint8_t kind, std::optional<RigidBodyInertia> inertia) {
    sb::LowLinkDesc desc;
    desc.parent = parent;
    desc.kind = kind;
    desc.inertia = inertia;
    return desc;
}

/// Adds a floating base (virtual translation link, then the body on a ball
/// joint); returns the body link.
inline std::uint64_t add_floating(sb::LowPhySceneBuilder& builder, float body_mass) {
    const std::uint64_t virt = builder.add_link(link(0, joint::kTranslation, std::nullopt));
    return builder.add_link(link(virt, joint::kBall, mass(body_mass)));
}

/// World, floating body (links 1, 2) and a hinge child (link 3).
inline sb::LowPhySceneBuilder floating_with_hinge() {
    sb::LowPhySceneBuilder builder(2);
    const std::uint64_t body = add_floating(builder, 2.0f);
    builder.add_link(link(body, joint::kHinge, mass(0.5f)));
    builder.compute_articulations();
    builder.compute_dof_to_link();
    return builder;
}

}  // namespace scene_fixtures
