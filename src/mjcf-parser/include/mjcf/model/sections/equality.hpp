/*
 * Holds the three constraint records and the class value whose attributes can fill theirs, each
 * tied to its XML keys by an mjcf_table overload. Two macros spell the shared attributes once, one
 * for the members and one for the table entries, so all four records begin alike. The attributes
 * are optional because merge_to has to tell an unset value from a written one. EqualitySet gathers
 * the constraints of one section and offers apply_default, which takes the class map, and
 * validate.
 */
#pragma once

// The `<equality>` section: `connect`, `joint` and `weld` constraints, the
// class value `Equality` that fills their common attributes, and the checks
// of connects and welds.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace mjcf {

// A forward declaration is enough, since the map is only named by reference here.
class DefaultMap;

// The five attributes every equality record begins with, in key order.
#define MJCF_EQUALITY_COMMON_MEMBERS                        \
    std::optional<std::string> name;                        \
    std::optional<std::string> class_;                      \
    std::optional<bool> active;                             \
    std::optional<std::vector<float>> solref;               \
    std::optional<std::vector<float>> solimp

// The table counterpart of the member macro: an attribute added to one must be added to the other,
// or it is stored but has no key. The T parameter lets one list serve four record types. Both
// macros are undefined after their last use, so they don't leak into files that include this
// header.
#define MJCF_EQUALITY_COMMON_FIELDS(T)                                                               \
    MJCF_FIELD(T, name, "@name"), MJCF_FIELD(T, class_, "@class"), MJCF_FIELD(T, active, "@active"), \
        MJCF_FIELD(T, solref, "@solref"), MJCF_FIELD(T, solimp, "@solimp")

/// The `<equality>` value of a default class.
struct Equality {
    // The macro ends without a semicolon, so the one written here closes its last member, solimp.
    MJCF_EQUALITY_COMMON_MEMBERS;
    std::string info;

    bool operator==(const Equality&) const = default;
};

// Bodies, anchor and sites are all optional, so the type itself accepts any combination of them,
// and a rule about which belong together has to live in validate.
struct EqualityConnect {
    MJCF_EQUALITY_COMMON_MEMBERS;
    std::optional<std::string> body1;
    std::optional<std::string> body2;
    std::optional<std::array<float, 3>> anchor;
    std::optional<std::string> site1;
    std::optional<std::string> site2;
    std::string info;

    bool operator==(const EqualityConnect&) const = default;

    /// Throws `ParseError`.
    void validate() const;
};

// joint1 is the one required attribute. Unlike connect and weld, this record has no validate of
// its own.
struct EqualityJoint {
    MJCF_EQUALITY_COMMON_MEMBERS;
    std::string joint1;
    std::optional<std::string> joint2;
    // A vector keeps however many numbers were written, whereas fixed-size attributes such as
    // anchor are arrays whose length is part of the type.
    std::optional<std::vector<float>> polycoef;
    std::string info;

    bool operator==(const EqualityJoint&) const = default;
};

struct EqualityWeld {
    MJCF_EQUALITY_COMMON_MEMBERS;
    std::optional<std::string> body1;
    std::optional<std::string> body2;
    std::optional<std::array<float, 3>> anchor;
    std::optional<std::string> site1;
    std::optional<std::string> site2;
    std::optional<std::array<float, 7>> relpose;
    std::optional<float> torquescale;
    std::string info;

    bool operator==(const EqualityWeld&) const = default;

    /// Throws `ParseError`.
    void validate() const;
};

#undef MJCF_EQUALITY_COMMON_MEMBERS

constexpr auto mjcf_table(const Equality*) noexcept {
    return de_wrap::table<Equality>("Equality", MJCF_EQUALITY_COMMON_FIELDS(Equality),
                                    MJCF_FIELD(Equality, info, "@__info"));
}

constexpr auto mjcf_table(const EqualityConnect*) noexcept {
    using R = EqualityConnect;
    return de_wrap::table<R>("EqualityConnect", MJCF_EQUALITY_COMMON_FIELDS(R), MJCF_FIELD(R, body1, "@body1"),
                             MJCF_FIELD(R, body2, "@body2"), MJCF_FIELD(R, anchor, "@anchor"),
                             MJCF_FIELD(R, site1, "@site1"), MJCF_FIELD(R, site2, "@site2"),
                             MJCF_FIELD(R, info, "@__info"));
}

constexpr auto mjcf_table(const EqualityJoint*) noexcept {
    using R = EqualityJoint;
    return de_wrap::table<R>("EqualityJoint", MJCF_EQUALITY_COMMON_FIELDS(R), MJCF_REQUIRED_FIELD(R, joint1, "@joint1"),
                             MJCF_FIELD(R, joint2, "@joint2"), MJCF_FIELD(R, polycoef, "@polycoef"),
                             MJCF_FIELD(R, info, "@__info"));
}

constexpr auto mjcf_table(const EqualityWeld*) noexcept {
    using R = EqualityWeld;
    return de_wrap::table<R>("EqualityWeld", MJCF_EQUALITY_COMMON_FIELDS(R), MJCF_FIELD(R, body1, "@body1"),
                             MJCF_FIELD(R, body2, "@body2"), MJCF_FIELD(R, anchor, "@anchor"),
                             MJCF_FIELD(R, site1, "@site1"), MJCF_FIELD(R, site2, "@site2"),
                             MJCF_FIELD(R, relpose, "@relpose"), MJCF_FIELD(R, torquescale, "@torquescale"),
                             MJCF_FIELD(R, info, "@__info"));
}

#undef MJCF_EQUALITY_COMMON_FIELDS

/// Fills the common attributes `target` leaves unset; nothing else changes.
void merge_to(Equality& target, Equality source);
// The source is taken by value, so each call works on its own copy of the class value and the
// caller's stays intact for the next constraint. Equality has no bodies, sites or joints, so a
// class can't supply those.
void merge_to(EqualityConnect& target, Equality source);
void merge_to(EqualityJoint& target, Equality source);
void merge_to(EqualityWeld& target, Equality source);

/// One `<equality>` section.
struct EqualitySet {
    // With one list per kind, order is kept within a kind only: a weld written between two
    // connects no longer shows its place among them.
    std::vector<EqualityConnect> connect;
    std::vector<EqualityJoint> joint;
    std::vector<EqualityWeld> weld;

    bool operator==(const EqualitySet&) const = default;

    /// Connects, joints, then welds, each by its own class only. Throws
    /// `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults);
    /// Connects, then welds. Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const EqualitySet*) noexcept {
    return de_wrap::table<EqualitySet>("EqualitySet", MJCF_FIELD(EqualitySet, connect, "connect"),
                                       MJCF_FIELD(EqualitySet, joint, "joint"), MJCF_FIELD(EqualitySet, weld, "weld"));
}

}  // namespace mjcf
