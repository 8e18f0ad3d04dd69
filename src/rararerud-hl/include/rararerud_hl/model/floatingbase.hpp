#pragma once

#include "rararerud_hl/model/joint.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rararerud_hl::model::floatingbase {

/// The free joint of a floating body.
struct FloatingBase {
    /// The free joint's name.
    std::optional<std::string> name;
    float friction_loss = 0.0f;
    float armature = 0.0f;
    /// Velocity damping on each of its six DOFs.
    float damping = 0.0f;
    std::size_t body = 0;
    /// The low-level joint of the base's translation, once built.
    std::uint64_t low_joint = joint::kUnsetIndex;
};

}  // namespace rararerud_hl::model::floatingbase
