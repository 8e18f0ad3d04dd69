#pragma once

// The `<tendon>` section: fixed tendons with their joint entries, and the
// class value `TendonAttrs` that fills their unset attributes.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"
#include "mjcf/model/others.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mjcf {

class DefaultMap;

// The attributes a fixed tendon shares with a class, in key order.
#define MJCF_TENDON_ATTR_MEMBERS                                 \
    std::optional<std::uint8_t> group;                           \
    std::optional<LimitedType> limited;                          \
    std::optional<std::array<float, 2>> range;                   \
    std::optional<std::vector<float>> solreflimit;               \
    std::optional<std::vector<float>> solimplimit;               \
    std::optional<float> frictionloss;                           \
    std::optional<std::vector<float>> solreffriction;            \
    std::optional<std::vector<float>> solimpfriction;            \
    std::optional<float> margin;                                 \
    std::optional<float> width;                                  \
    std::optional<std::string> material;                         \
    std::optional<std::array<float, 4>> rgba;                    \
    std::vector<float> springlength;                             \
    std::optional<float> stiffness;                              \
    std::optional<float> damping;                                \
    std::string info

#define MJCF_TENDON_ATTR_FIELDS(T)                                                                                 \
    MJCF_FIELD(T, group, "@group"), MJCF_FIELD(T, limited, "@limited"), MJCF_FIELD(T, range, "@range"),            \
        MJCF_FIELD(T, solreflimit, "@solreflimit"), MJCF_FIELD(T, solimplimit, "@solimplimit"),                    \
        MJCF_FIELD(T, frictionloss, "@frictionloss"), MJCF_FIELD(T, solreffriction, "@solreffriction"),            \
        MJCF_FIELD(T, solimpfriction, "@solimpfriction"), MJCF_FIELD(T, margin, "@margin"),                        \
        MJCF_FIELD(T, width, "@width"), MJCF_FIELD(T, material, "@material"), MJCF_FIELD(T, rgba, "@rgba"),        \
        MJCF_FIELD(T, springlength, "@springlength"), MJCF_FIELD(T, stiffness, "@stiffness"),                      \
        MJCF_FIELD(T, damping, "@damping"), MJCF_FIELD(T, info, "@__info")

/// The `<tendon>` value of a default class.
struct TendonAttrs {
    MJCF_TENDON_ATTR_MEMBERS;

    bool operator==(const TendonAttrs&) const = default;
};

namespace tendon {

/// One `<joint>` entry of a fixed tendon; not the body tree's joint.
struct Joint {
    std::string joint;
    float coef = 0.0F;

    bool operator==(const Joint&) const = default;
};

constexpr auto mjcf_table(const Joint*) noexcept {
    return de_wrap::table<Joint>("Joint", MJCF_REQUIRED_FIELD(Joint, joint, "@joint"),
                                 MJCF_REQUIRED_FIELD(Joint, coef, "@coef"));
}

}  // namespace tendon

struct Fixed {
    MJCF_TENDON_ATTR_MEMBERS;
    std::optional<std::string> name;
    std::optional<std::string> class_;
    std::vector<tendon::Joint> joint;

    bool operator==(const Fixed&) const = default;

    /// (0.02, 1.0) overwritten by the first two given values.
    std::array<float, 2> solreflimit_or_default() const;
};

#undef MJCF_TENDON_ATTR_MEMBERS

constexpr auto mjcf_table(const TendonAttrs*) noexcept {
    return de_wrap::table<TendonAttrs>("TendonAttrs", MJCF_TENDON_ATTR_FIELDS(TendonAttrs));
}

constexpr auto mjcf_table(const Fixed*) noexcept {
    return de_wrap::table<Fixed>("Fixed", MJCF_TENDON_ATTR_FIELDS(Fixed), MJCF_FIELD(Fixed, name, "@name"),
                                 MJCF_FIELD(Fixed, class_, "@class"), MJCF_FIELD(Fixed, joint, "joint"));
}

#undef MJCF_TENDON_ATTR_FIELDS

/// Fills the attributes `target` leaves unset (an empty `springlength`
/// counts as unset); the target keeps its location, name, class and joints.
void merge_to(TendonAttrs& target, TendonAttrs source);
void merge_to(Fixed& target, TendonAttrs source);

/// One `<tendon>` section; only fixed tendons are read.
struct Tendon {
    std::vector<Fixed> fixed;

    bool operator==(const Tendon&) const = default;

    /// Each fixed tendon by its own class only. Throws `ParseError`
    /// "invalid class {}".
    void apply_default(const DefaultMap& defaults);
};

constexpr auto mjcf_table(const Tendon*) noexcept {
    return de_wrap::table<Tendon>("Tendon", MJCF_FIELD(Tendon, fixed, "fixed"));
}

}  // namespace mjcf
