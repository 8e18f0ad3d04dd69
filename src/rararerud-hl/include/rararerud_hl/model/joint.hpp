#pragma once

#include <tarquen_scene_descriptor/multibody/link.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace rararerud_hl::model::joint {

/// A low-level index not yet assigned.
inline constexpr std::uint64_t kUnsetIndex = std::numeric_limits<std::uint64_t>::max();

/// One joint as the scene declares it, with the link it belongs to and, once
/// the low-level tree is built, its low-level joint.
struct ApparentJoint : tarquen_scene_descriptor::multibody::Joint {
    std::size_t link = 0;
    std::uint64_t low_joint = kUnsetIndex;
};

}  // namespace rararerud_hl::model::joint
