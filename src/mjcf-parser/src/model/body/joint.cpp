/*
 * Checks a joint's attributes against each other, fills them from its default class and tells how
 * many position and velocity coordinates it adds. Validation throws at the first broken rule and
 * changes nothing. The counts are summed over bodies and nested nodes elsewhere in the model, so
 * they must agree with the joint type.
 */
#include "mjcf/model/body/joint.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace mjcf {
namespace {

// 2^-23: a squared axis length at or below it is no direction.
constexpr float kMinSquaredLength = 1.1920929e-7F;

// An unset type is held to the rule too, like slide and hinge; the axis of a ball or free joint is
// not looked at.
bool held_to_axis_rule(const std::optional<JointType>& type) {
    return !type || *type == JointType::Slide || *type == JointType::Hinge;
}

}  // namespace

void Joint::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_class_default(*this, defaults, inherited);
}

void Joint::validate() const {
    const std::string shown = vorrik_utils::format::optional(name, vorrik_utils::format::quoted);
    auto fail = [&](std::string_view rule) {
        throw ParseError::invalid_model(fmt::format("{}{} {}", rule, shown, info));
    };
    // Comparisons are written so that NaN breaks the rule.
    if (range && !((*range)[1] > (*range)[0]))
        fail("The first range parameter should be less than the second parameter for joint: ");
    if (range && type == JointType::Ball && !((*range)[0] == 0.0F))
        fail("The first range parameter should be set to 0 for ball joints: ");
    if (actuatorfrcrange && !((*actuatorfrcrange)[1] > (*actuatorfrcrange)[0]))
        fail("The first actuatorfrcrange parameter should be less than the second parameter for joint: ");
    if (axis && held_to_axis_rule(type)) {
        const auto& a = *axis;
        // An axis of (0.0003, 0, 0) squares to 9e-8 and is refused, while (0.001, 0, 0) squares to
        // 1e-6 and passes.
        const float squared = (a[0] * a[0] + a[1] * a[1]) + a[2] * a[2];
        if (!(squared > kMinSquaredLength)) fail("axis too small in joint: ");
    }
    if (springdamper && !((*springdamper)[0] > 0.0F && (*springdamper)[1] > 0.0F))
        throw ParseError::invalid_model(fmt::format("The values of springdamper should be positive {}", info));
}

// An unset type counts as one coordinate. A free joint has three for place and four for its
// quaternion, a ball joint the quaternion alone.
std::uint64_t Joint::nqpos() const noexcept {
    if (type == JointType::Free) return 7;
    if (type == JointType::Ball) return 4;
    return 1;
}

// Rotation takes three velocities where the quaternion takes four positions, so free and ball
// joints count one less here than in nqpos.
std::uint64_t Joint::nqvel() const noexcept {
    if (type == JointType::Free) return 6;
    if (type == JointType::Ball) return 3;
    return 1;
}

}  // namespace mjcf
