/*
 * Describes soft equality constraints as plain data; nothing is solved or checked here.
 * EqualityConstraintSet owns the three lists. Each entry pairs an optional name and an active
 * switch with an ImpedanceSpring, and welds and connects add a variant that says what they tie
 * together. Each record is followed by its field list and its form, chosen by overload on a
 * pointer type, so a change to a struct must be carried into the lines beneath it.
 */
#pragma once

// Equality constraints: welds and connects between two links or two sites,
// and polynomial couplings of two joints, each with a soft-constraint model.

#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::constraint {

// Holds one of two ways to name the ends, by links or by sites; find out which case `value` holds
// before reading it.
struct WeldConstraintType {
    struct LinkAnchor {
        std::string link_a;
        std::optional<std::string> link_b;
        /// In link_b's frame (the world's without link_b). Absent: link_b's
        /// origin, or link_a's initial origin for a weld to the world.
        std::optional<Eigen::Vector3f> anchor;
        // Empty means no pose was given, which is not the same as an identity pose: the two
        // compare unequal.
        std::optional<std::array<float, 7>> relative_pose;
        float torque_scale = 1.0f;
        friend bool operator==(const LinkAnchor&, const LinkAnchor&) = default;
    };
    struct SitePair {
        std::string site_a;
        std::string site_b;
        float torque_scale = 1.0f;
        friend bool operator==(const SitePair&, const SitePair&) = default;
    };

    // A new weld starts in the LinkAnchor case with an empty link_a and no link_b, so it names no
    // link until filled in.
    std::variant<LinkAnchor, SitePair> value{LinkAnchor{}};

    friend bool operator==(const WeldConstraintType&, const WeldConstraintType&) = default;
};
// Names follow the variant's alternatives: index 0 is LinkAnchor, index 1 is SitePair. Reordering
// one without the other would pair a case with the wrong name.
constexpr EnumForm<2> tsd_enum_form(const WeldConstraintType*) { return {"WeldConstraintType", {"LinkAnchor", "SitePair"}}; }
VORRIK_FIELDS(WeldConstraintType::LinkAnchor, link_a, link_b, anchor, relative_pose, torque_scale)
constexpr RecordForm tsd_record_form(const WeldConstraintType::LinkAnchor*) {
    return {.name = "WeldConstraintType::LinkAnchor", .variant = true};
}
VORRIK_FIELDS(WeldConstraintType::SitePair, site_a, site_b, torque_scale)
constexpr RecordForm tsd_record_form(const WeldConstraintType::SitePair*) {
    return {.name = "WeldConstraintType::SitePair", .variant = true};
}

struct ConnectConstraintType {
    struct LinkAnchor {
        std::string link_a;
        std::optional<std::string> link_b;
        // Not optional, unlike the weld's anchor: one left alone is the zero vector and cannot be
        // told from one written as zero.
        Eigen::Vector3f anchor = Eigen::Vector3f::Zero();
        friend bool operator==(const LinkAnchor&, const LinkAnchor&) = default;
    };
    struct SitePair {
        std::string site_a;
        std::string site_b;
        friend bool operator==(const SitePair&, const SitePair&) = default;
    };

    std::variant<LinkAnchor, SitePair> value{LinkAnchor{}};

    friend bool operator==(const ConnectConstraintType&, const ConnectConstraintType&) = default;
};
constexpr EnumForm<2> tsd_enum_form(const ConnectConstraintType*) {
    return {"ConnectConstraintType", {"LinkAnchor", "SitePair"}};
}
VORRIK_FIELDS(ConnectConstraintType::LinkAnchor, link_a, link_b, anchor)
constexpr RecordForm tsd_record_form(const ConnectConstraintType::LinkAnchor*) {
    return {.name = "ConnectConstraintType::LinkAnchor", .variant = true};
}
VORRIK_FIELDS(ConnectConstraintType::SitePair, site_a, site_b)
constexpr RecordForm tsd_record_form(const ConnectConstraintType::SitePair*) {
    return {.name = "ConnectConstraintType::SitePair", .variant = true};
}

struct EqualityWeld {
    std::optional<std::string> name;
    bool active = true;
    // Starts from the force defaults: k 2500, d 100 and the curve 0.9, 0.95, 0.001, 0.5, 2.
    force::ImpedanceSpring spring;
    WeldConstraintType weld_type;

    friend bool operator==(const EqualityWeld&, const EqualityWeld&) = default;
};
VORRIK_FIELDS(EqualityWeld, name, active, spring, weld_type)
constexpr RecordForm tsd_record_form(const EqualityWeld*) { return {.name = "EqualityWeld"}; }

/// Maps the position of `joint_a` to `joint_b` through `polycoeff`.
struct EqualityJoint {
    std::optional<std::string> name;
    bool active = true;
    force::ImpedanceSpring spring;
    std::string joint_a;
    // Empty leaves joint_a as the only joint named.
    std::optional<std::string> joint_b;
    // Five coefficients reach degree four. All start at zero, a polynomial that gives 0 for each
    // input, not the identity.
    std::array<float, 5> polycoeff{};

    friend bool operator==(const EqualityJoint&, const EqualityJoint&) = default;
};
VORRIK_FIELDS(EqualityJoint, name, active, spring, joint_a, joint_b, polycoeff)
constexpr RecordForm tsd_record_form(const EqualityJoint*) { return {.name = "EqualityJoint"}; }

struct EqualityConnect {
    std::optional<std::string> name;
    bool active = true;
    force::ImpedanceSpring spring;
    ConnectConstraintType connect_type;

    friend bool operator==(const EqualityConnect&, const EqualityConnect&) = default;
};
VORRIK_FIELDS(EqualityConnect, name, active, spring, connect_type)
constexpr RecordForm tsd_record_form(const EqualityConnect*) { return {.name = "EqualityConnect"}; }

/// Merges by appending every list of the other (the record rule of
/// `vorrik_utils::merge`), whatever the strategy.
struct EqualityConstraintSet {
    std::vector<EqualityConnect> connects;
    std::vector<EqualityWeld> welds;
    std::vector<EqualityJoint> joints;

    // List order counts: the same welds in another order compare unequal.
    friend bool operator==(const EqualityConstraintSet&, const EqualityConstraintSet&) = default;
};
VORRIK_FIELDS(EqualityConstraintSet, connects, welds, joints)
constexpr RecordForm tsd_record_form(const EqualityConstraintSet*) { return {.name = "EqualityConstraintSet"}; }

}  // namespace tarquen_scene_descriptor::constraint
