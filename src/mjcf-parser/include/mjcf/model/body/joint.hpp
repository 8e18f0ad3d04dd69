/*
 * Records a joint as the attributes that were written, completes it from a default class, and
 * reports how many coordinates it adds to the model. The order of calls matters: `apply_default`
 * may supply `type`, which `nqpos` and `nqvel` read, so counts taken earlier can differ. A free
 * joint is a smaller record with neither step, and the keyword list at the end ties the type words
 * to the enumerators.
 */
#pragma once

// The `<joint>` and `<freejoint>` elements. A joint takes its class defaults
// and is validated; a free joint does neither.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/others.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

// Declared only, since the header defining it includes this one; a reference parameter needs no
// complete type.
class DefaultMap;

// The values run in the same order as the `Keywords<JointType>` words below, so the two lists must
// change together.
enum class JointType : std::uint8_t { Free = 0, Ball = 1, Slide = 2, Hinge = 3 };

// Optionals keep "unset" apart from a written zero: `damping="0"` stays 0 when the class says 5,
// while an absent `damping` becomes 5.
struct Joint {
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::optional<std::uint8_t> group;
    std::optional<JointType> type;
    std::optional<std::array<float, 3>> axis;
    std::optional<std::array<float, 3>> pos;
    std::optional<float> ref;
    std::optional<float> margin;
    std::optional<std::array<float, 2>> range;
    std::optional<LimitedType> limited;
    std::optional<std::array<float, 2>> actuatorfrcrange;
    std::optional<LimitedType> actuatorfrclimited;
    std::optional<std::array<float, 2>> springdamper;
    // A vector, unlike the two-element `range`, so the type sets no length for the written list.
    std::optional<std::vector<float>> solreflimit;
    std::optional<std::vector<float>> solimplimit;
    std::optional<float> stiffness;
    std::optional<float> springref;
    std::optional<float> armature;
    std::optional<float> damping;
    std::optional<float> frictionloss;
    std::optional<std::vector<float>> solreffriction;
    std::optional<std::vector<float>> solimpfriction;
    std::optional<bool> hardlimit;
    std::string info;

    bool operator==(const Joint&) const = default;

    /// Own `class`, else `inherited`, else the top class. Throws `ParseError`
    /// "invalid class {}".
    void apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited);
    /// The five rules in order. Throws `ParseError`.
    void validate() const;
    /// Position and velocity coordinates by `type`: free 7/6, ball 4/3, else 1/1.
    std::uint64_t nqpos() const noexcept;
    // Smaller than `nqpos` for free and ball joints, whose rotation takes four quaternion numbers
    // but three angular velocities. A ball and a hinge together give 4+1=5 positions and 3+1=4
    // velocities, so one count can't index the other's array.
    std::uint64_t nqvel() const noexcept;
};

constexpr auto mjcf_table(const Joint*) noexcept {
    return de_wrap::table<Joint>(
        "Joint", MJCF_FIELD(Joint, name, "@name"), MJCF_FIELD(Joint, class_, "@class"),
        MJCF_FIELD(Joint, group, "@group"), MJCF_FIELD(Joint, type, "@type"), MJCF_FIELD(Joint, axis, "@axis"),
        MJCF_FIELD(Joint, pos, "@pos"), MJCF_FIELD(Joint, ref, "@ref"), MJCF_FIELD(Joint, margin, "@margin"),
        MJCF_FIELD(Joint, range, "@range"), MJCF_FIELD(Joint, limited, "@limited"),
        MJCF_FIELD(Joint, actuatorfrcrange, "@actuatorfrcrange"),
        MJCF_FIELD(Joint, actuatorfrclimited, "@actuatorfrclimited"),
        MJCF_FIELD(Joint, springdamper, "@springdamper"), MJCF_FIELD(Joint, solreflimit, "@solreflimit"),
        MJCF_FIELD(Joint, solimplimit, "@solimplimit"), MJCF_FIELD(Joint, stiffness, "@stiffness"),
        MJCF_FIELD(Joint, springref, "@springref"), MJCF_FIELD(Joint, armature, "@armature"),
        MJCF_FIELD(Joint, damping, "@damping"), MJCF_FIELD(Joint, frictionloss, "@frictionloss"),
        MJCF_FIELD(Joint, solreffriction, "@solreffriction"), MJCF_FIELD(Joint, solimpfriction, "@solimpfriction"),
        MJCF_FIELD(Joint, hardlimit, "@hardlimit"), MJCF_FIELD(Joint, info, "@__info"));
}

// Has no `class_` member, which `apply_class_default` reads, so that template can't be used on it.
struct FreeJoint {
    std::optional<std::string> name;
    std::optional<std::uint8_t> group;
    std::string info;

    bool operator==(const FreeJoint&) const = default;
};

constexpr auto mjcf_table(const FreeJoint*) noexcept {
    return de_wrap::table<FreeJoint>("FreeJoint", MJCF_FIELD(FreeJoint, name, "@name"),
                                     MJCF_FIELD(FreeJoint, group, "@group"), MJCF_FIELD(FreeJoint, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

// Position in the array matches the enumerator's value: "hinge" sits at index 3, and `Hinge` is 3.
template <>
struct Keywords<JointType> {
    static constexpr std::array<std::string_view, 4> words{"free", "ball", "slide", "hinge"};
};

}  // namespace mjcf::de_wrap
