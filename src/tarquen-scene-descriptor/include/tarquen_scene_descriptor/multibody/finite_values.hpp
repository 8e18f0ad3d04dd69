#pragma once

// Numbers of the link tree that must be finite: a NaN or an infinity in a
// pose, a size or an inertial would surface much later as a singular
// inertia or a failed assertion, far from the field that holds it.

#include "tarquen_scene_descriptor/multibody/link.hpp"

#include <optional>
#include <string>

namespace tarquen_scene_descriptor::multibody {

/// Empty, or the text naming the first number that is not finite, with its
/// owner and field: "link `base`: translation must be finite, got [NaN, 0.0,
/// 0.0]". Links (pose, gravity compensation, inertial), their joints (axis,
/// position, reference, margin, armature, friction loss) and free joints,
/// and every geometry (pose, size, mesh scale, margin, gap, inertial); the
/// ends of a joint's position or actuator force limit may be infinite (open)
/// but not NaN.
std::optional<std::string> find_non_finite(const Hierarchy& hierarchy);

}  // namespace tarquen_scene_descriptor::multibody
