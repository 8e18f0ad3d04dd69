#pragma once

// Fixed tendons: a weighted path of joints whose length may be limited,
// sprung and given friction loss.

#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::tendon {

struct JointTendonNode {
    std::string joint_name;
    /// Weight of this joint's contribution to the length.
    float weight = 1.0f;

    friend bool operator==(const JointTendonNode&, const JointTendonNode&) = default;
};
VORRIK_FIELDS(JointTendonNode, joint_name, weight)
constexpr RecordForm tsd_record_form(const JointTendonNode*) { return {.name = "JointTendonNode"}; }

/// Rest length of a tendon spring: none given, one length, or an interval.
struct SpringLengthType {
    struct Automatic {
        friend bool operator==(const Automatic&, const Automatic&) = default;
    };
    struct Fixed {
        float value = 0.0f;
        friend bool operator==(const Fixed&, const Fixed&) = default;
    };
    struct Range {
        physics::Range value;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::variant<Automatic, Fixed, Range> value;

    friend bool operator==(const SpringLengthType&, const SpringLengthType&) = default;
};
constexpr EnumForm<3> tsd_enum_form(const SpringLengthType*) { return {"SpringLengthType", {"Automatic", "Fixed", "Range"}}; }

struct JointTendon {
    std::optional<std::string> name;
    std::vector<JointTendonNode> joints;
    /// Length limit.
    std::optional<physics::Range> limit;
    /// Used when the length reaches `limit`.
    force::ImpedanceSpring limit_force;
    /// Pulls the length towards `spring_length`.
    std::optional<force::StiffnessDamping> spring;
    SpringLengthType spring_length;
    float frictionloss = 0.0f;
    /// Used only when `frictionloss` > 0; a zero `damping` keeps the
    /// friction loss hard.
    force::ImpedanceDamping friction_damping{100.0f, 0.0f};

    friend bool operator==(const JointTendon&, const JointTendon&) = default;
};
VORRIK_FIELDS(JointTendon, name, joints, limit, limit_force, spring, spring_length, frictionloss, friction_damping)
constexpr RecordForm tsd_record_form(const JointTendon*) { return {.name = "JointTendon"}; }

struct TendonSet {
    std::vector<JointTendon> joint_tendons;

    friend bool operator==(const TendonSet&, const TendonSet&) = default;
};
VORRIK_FIELDS(TendonSet, joint_tendons)
constexpr RecordForm tsd_record_form(const TendonSet*) { return {.name = "TendonSet"}; }

}  // namespace tarquen_scene_descriptor::tendon
