/*
 * Compiles MJCF joints into scene joints, with free joints on a path of their own because the
 * scene holds them as a separate type. Hinge and ball values are converted from degrees when the
 * options ask for it, and slide values are lengths that stay as they are. Springs, limits and
 * friction are built by the force helpers. Ranges pass through a shared order check, and
 * obtain_range decides for limited attributes whether a range applies.
 */
#include "mjcf2tsd/body.hpp"
#include "mjcf2tsd/force.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <limits>

namespace mjcf2tsd {
namespace {

using common_compiler::LoadError;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::string_view kTarget = "mjcf2tsd::compile::body::joint";

// Equal bounds are allowed, so {1, 1} passes. The negated comparison also rejects a NaN bound.
tsd::physics::Range checked(float lower, float upper) {
    if (!(upper >= lower)) {
        throw LoadError::compile(fmt::format(
            "Range lower bound must be less than or equal to upper bound: {}",
            vorrik_utils::format::list(std::array{lower, upper}, [](float v) { return vorrik_utils::format::debug_f32(v); })));
    }
    return {lower, upper};
}

}  // namespace

// Decides whether a range applies. False gives no range even if one is written, and True without a
// range gives {0, 0}. Auto, also used when the attribute is missing, applies a written range only
// with autolimits on and throws if it is off. The prefix only shapes the error text.
std::optional<tsd::physics::Range> obtain_range(std::optional<mjcf::LimitedType> limited,
                                                const std::optional<std::array<float, 2>>& range, bool autolimits,
                                                std::string_view prefix) {
    switch (limited.value_or(mjcf::LimitedType::Auto)) {
        case mjcf::LimitedType::False:
            return std::nullopt;
        case mjcf::LimitedType::True:
            return range ? checked((*range)[0], (*range)[1]) : tsd::physics::Range{0.0F, 0.0F};
        case mjcf::LimitedType::Auto:
            break;
    }
    if (!range) return std::nullopt;
    if (!autolimits) {
        throw LoadError::compile(
            fmt::format("{}range is set, but autolimits is false and {}limited is auto", prefix, prefix));
    }
    return checked((*range)[0], (*range)[1]);
}

tsd::multibody::Joint compile_joint(const mjcf::Joint& joint, const CompileOptions& options) {
    // A missing type compares unequal to Slide and so counts as angular, in line with the Hinge
    // default below.
    const bool angular = joint.type != mjcf::JointType::Slide;
    // This factor is applied to springref, range and ref alike, so the three stay in one unit.
    const float unit = angular && options.angle == mjcf::Angle::Degree ? kDegree : 1.0F;
    tsd::multibody::Joint out;
    // Without a spring or damper, springref has no effect.
    if (auto coeff = force::spring(joint.springdamper, joint.stiffness, joint.damping)) {
        out.spring_damper = tsd::force::SpringDamper{*coeff, joint.springref.value_or(0.0F) * unit};
    }
    out.limit_force = force::compile_joint_limit_force(joint.hardlimit, joint.solreflimit, joint.solimplimit);
    // The range counts only if it is written and either limited is true or limited is auto with
    // auto_limits on. In the remaining cases the position is unbounded, from -infinity to
    // infinity.
    const bool limited = joint.range && (joint.limited == mjcf::LimitedType::True ||
                                         (joint.limited.value_or(mjcf::LimitedType::Auto) == mjcf::LimitedType::Auto &&
                                          options.auto_limits));
    out.pos_limit = limited ? checked((*joint.range)[0] * unit, (*joint.range)[1] * unit) : tsd::physics::Range{-kInf, kInf};
    out.friction_damping = force::friction_damping(joint.solreffriction, joint.solimpfriction);
    out.name = joint.name;
    switch (joint.type.value_or(mjcf::JointType::Hinge)) {
        case mjcf::JointType::Free:
            // Free joints belong in compile_free_joint; one that arrives here is a mistake in the
            // caller.
            throw LoadError::compile("MJCF Free joint should be handled at Body level, not converted to JointType");
        case mjcf::JointType::Ball:
            out.type_ = tsd::multibody::JointType::Ball;
            break;
        case mjcf::JointType::Slide:
            out.type_ = tsd::multibody::JointType::Slide;
            break;
        case mjcf::JointType::Hinge:
            out.type_ = tsd::multibody::JointType::Revolute;
            break;
    }
    out.actuator_force_limit =
        obtain_range(joint.actuatorfrclimited, joint.actuatorfrcrange, options.auto_limits, "actuator force");
    const auto axis = joint.axis.value_or(std::array{0.0F, 0.0F, 1.0F});
    // MJCF axes need not have unit length: {0, 0, 2} becomes {0, 0, 1}.
    out.axis = Eigen::Vector3f(axis[0], axis[1], axis[2]).normalized();
    out.ref_ = joint.ref.value_or(0.0F) * unit;
    out.margin = joint.margin.value_or(0.0F);
    out.friction_loss = joint.frictionloss.value_or(0.0F);
    out.armature = joint.armature.value_or(0.0F);
    out.pos = position_of(joint.pos);
    return out;
}

// Keeps friction loss, armature and plain damping. Spring values that cannot be kept are logged as
// warnings and do not stop the compile.
tsd::multibody::FreeJoint compile_free_joint(const mjcf::Joint& joint) {
    tsd::multibody::FreeJoint out{joint.name, joint.frictionloss.value_or(0.0F), joint.armature.value_or(0.0F)};
    // The shared helper still checks the numbers, so a negative stiffness throws here although
    // stiffness is not applied.
    const auto coeff = force::spring(joint.springdamper, joint.stiffness, joint.damping);
    if (!coeff) return out;
    const std::string name = joint.name ? vorrik_utils::format::quoted(*joint.name) : "(unnamed)";
    // A free spring would need a rest pose, which the scene does not hold.
    const auto* direct = std::get_if<tsd::force::SpringDampCoeff::StiffnessDamping>(&coeff->value);
    if (!direct) {
        vorrik_log::warn(kTarget, "the springdamper of free joint {} is not applied", name);
        return out;
    }
    // Damping survives even when the stiffness is dropped: stiffness 10 with damping 2 warns and
    // stores 2.
    if (direct->value.k != 0.0F) {
        vorrik_log::warn(kTarget, "the stiffness of free joint {} is not applied", name);
    }
    out.damping = direct->value.d;
    return out;
}

}  // namespace mjcf2tsd
