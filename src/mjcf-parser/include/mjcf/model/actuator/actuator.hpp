/*
 * Models actuator elements as plain records held in one variant, and supplies the tables that let
 * the generic reader fill them. A child's tag is looked up in `Choices<ActuatorKinds>`, its
 * position picks the variant alternative, and that record's `mjcf_table` maps attributes to
 * members. Unwritten attributes stay empty optionals, so later steps such as `apply_default`,
 * `validate` and `as_general` can tell them from written ones. Three orders must agree:
 * enumerators with their keyword words, variant alternatives with the tag names, and the shared
 * member list with its field list.
 */
#pragma once

// The `<actuator>` section: its five element kinds and the four shortcut
// elements that spell a general actuator, their keywords, the filled-in gear
// and dynamics parameters, class defaults and checks.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"
#include "mjcf/model/others.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mjcf {

// A forward declaration is enough, because `apply_default` only takes the map by reference.
class DefaultMap;

// Codes are positions in `Keywords<DynType>::words`, because the reader casts the index of the
// matching word: "filterexact" is word 3, hence FilterExact. Insert or reorder in both places
// together. Being scoped, the enumerator Muscle does not clash with the record Muscle.
enum class DynType : std::uint8_t { None, Integrator, Filter, FilterExact, Muscle, User };
// Code 0 is Fixed here but None in BiasType, so codes of the two enumerations are not
// interchangeable.
enum class GainType : std::uint8_t { Fixed, Affine, Muscle, User };
enum class BiasType : std::uint8_t { None, Affine, Muscle, User };

using FloatList = std::vector<float>;
using FloatPair = std::array<float, 2>;

// The ten attributes every actuator element begins with, in key order.
#define MJCF_ACTUATOR_COMMON_MEMBERS            \
    std::optional<std::string> name;            \
    std::optional<std::string> class_;          \
    std::optional<std::uint8_t> group;          \
    std::optional<LimitedType> ctrllimited;     \
    std::optional<LimitedType> forcelimited;    \
    std::optional<FloatPair> ctrlrange;         \
    std::optional<FloatPair> forcerange;        \
    std::optional<FloatList> gear;              \
    std::optional<std::string> joint;           \
    std::optional<std::string> tendon

// Has to list the same members as the macro above: one left out here would still compile but never
// be read, merged or shown in debug text. The C++ keyword forces the member name `class_`, while
// the key stays "@class".
#define MJCF_ACTUATOR_COMMON_FIELDS(T)                                                                  \
    MJCF_FIELD(T, name, "@name"), MJCF_FIELD(T, class_, "@class"), MJCF_FIELD(T, group, "@group"),     \
        MJCF_FIELD(T, ctrllimited, "@ctrllimited"), MJCF_FIELD(T, forcelimited, "@forcelimited"),      \
        MJCF_FIELD(T, ctrlrange, "@ctrlrange"), MJCF_FIELD(T, forcerange, "@forcerange"),              \
        MJCF_FIELD(T, gear, "@gear"), MJCF_FIELD(T, joint, "@joint"), MJCF_FIELD(T, tendon, "@tendon")

// The common form that the shortcut kinds convert to. It has no `as_general` itself, so it does
// not satisfy `ActuatorShortcut`.
struct General {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    // Empty when the attribute is absent, which differs from a written "none" that gives
    // DynType::None.
    std::optional<DynType> dyntype;
    std::optional<GainType> gaintype;
    std::optional<BiasType> biastype;
    // Takes any number of values and keeps them as written: "0.5 2" gives a list of two. Code that
    // needs the full length should call `dynprm_or_default`.
    std::optional<FloatList> dynprm;
    std::optional<FloatList> gainprm;
    std::optional<FloatList> biasprm;
    std::optional<bool> actearly;
    std::optional<LimitedType> actlimited;
    // Exactly two numbers, as for the other FloatPair members: "1" fails with "invalid length 1,
    // expected an array of length 2", and a third number fails as well.
    std::optional<FloatPair> actrange;
    // Not optional, so it stays an empty string in a record built by hand.
    std::string info;

    // Compares `info` too, so the same actuator written at two source locations compares unequal.
    bool operator==(const General&) const = default;

    /// The gear padded to six values from 1 0 0 0 0 0; six or more whole.
    std::vector<float> gear_or_default() const;
    /// The dynamics parameters padded to eleven from 1 and ten zeros.
    std::vector<float> dynprm_or_default() const;
};

// Has no attributes beyond the common ones, yet stays a type of its own so that the variant
// remembers which element was written.
struct Motor {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::string info;

    bool operator==(const Motor&) const = default;
};

struct Position {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    // The gains stay separate optionals, so `validate` can see which of `kv` and `dampratio` were
    // given.
    std::optional<float> kp;
    std::optional<float> kv;
    std::optional<float> dampratio;
    std::optional<float> inheritrange;
    std::optional<float> timeconst;
    std::string info;

    bool operator==(const Position&) const = default;

    /// Gear length, then ctrlrange with inheritrange, then kv with
    /// dampratio. Throws `ParseError`.
    void validate() const;
};

// Holds the same members as Damper but offers no `as_general`, so generic code does not treat it
// as a shortcut.
struct Velocity {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<float> kv;
    std::string info;

    bool operator==(const Velocity&) const = default;
};

struct Adhesion {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    // Comes in addition to the common `joint` and `tendon`, which the reader still accepts on this
    // element.
    std::optional<std::string> body;
    std::optional<float> gain;
    std::string info;

    bool operator==(const Adhesion&) const = default;
};

// Shortcuts: each is the general actuator `as_general` spells out.

struct Muscle {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    // Two numbers here, while `timeconst` on Position and Cylinder is a single one; the member's
    // type decides how the same attribute name is parsed.
    std::optional<FloatPair> timeconst;
    std::optional<float> tausmooth;
    std::optional<FloatPair> range;
    std::optional<float> force;
    std::optional<float> scale;
    std::optional<float> lmin;
    std::optional<float> lmax;
    std::optional<float> vmax;
    std::optional<float> fpmax;
    std::optional<float> fvmax;
    std::string info;

    bool operator==(const Muscle&) const = default;
    // Must stay const and return exactly General, or the `ActuatorShortcut` concept stops matching
    // this kind.
    General as_general() const;
};

struct Cylinder {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<float> timeconst;
    std::optional<float> area;
    /// When given, the area is that of a circle of this diameter.
    std::optional<float> diameter;
    // Reading accepts a list of any length, so code using it cannot assume a count.
    std::optional<FloatList> bias;
    std::string info;

    bool operator==(const Cylinder&) const = default;
    General as_general() const;
};

struct Damper {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<float> kv;
    std::string info;

    bool operator==(const Damper&) const = default;
    General as_general() const;
};

struct IntVelocity {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<float> kp;
    std::optional<float> kv;
    std::optional<FloatPair> actrange;
    std::optional<float> inheritrange;
    std::string info;

    bool operator==(const IntVelocity&) const = default;
    General as_general() const;
};

#undef MJCF_ACTUATOR_COMMON_MEMBERS

// The pointer is only a tag: `table_of` passes null and overload resolution picks the record's
// table, so it must never be dereferenced. A new member needs an entry here as well as in the
// struct.
constexpr auto mjcf_table(const General*) noexcept {
    return de_wrap::table<General>(
        "General", MJCF_ACTUATOR_COMMON_FIELDS(General), MJCF_FIELD(General, dyntype, "@dyntype"),
        MJCF_FIELD(General, gaintype, "@gaintype"), MJCF_FIELD(General, biastype, "@biastype"),
        MJCF_FIELD(General, dynprm, "@dynprm"), MJCF_FIELD(General, gainprm, "@gainprm"),
        MJCF_FIELD(General, biasprm, "@biasprm"), MJCF_FIELD(General, actearly, "@actearly"),
        MJCF_FIELD(General, actlimited, "@actlimited"), MJCF_FIELD(General, actrange, "@actrange"),
        MJCF_FIELD(General, info, "@__info"));
}

constexpr auto mjcf_table(const Motor*) noexcept {
    return de_wrap::table<Motor>("Motor", MJCF_ACTUATOR_COMMON_FIELDS(Motor), MJCF_FIELD(Motor, info, "@__info"));
}

// The text "Position" serves messages and debug output; the element's tag comes from
// `kActuatorElement`.
constexpr auto mjcf_table(const Position*) noexcept {
    return de_wrap::table<Position>("Position", MJCF_ACTUATOR_COMMON_FIELDS(Position), MJCF_FIELD(Position, kp, "@kp"),
                                    MJCF_FIELD(Position, kv, "@kv"), MJCF_FIELD(Position, dampratio, "@dampratio"),
                                    MJCF_FIELD(Position, inheritrange, "@inheritrange"),
                                    MJCF_FIELD(Position, timeconst, "@timeconst"),
                                    MJCF_FIELD(Position, info, "@__info"));
}

constexpr auto mjcf_table(const Velocity*) noexcept {
    return de_wrap::table<Velocity>("Velocity", MJCF_ACTUATOR_COMMON_FIELDS(Velocity),
                                    MJCF_FIELD(Velocity, kv, "@kv"), MJCF_FIELD(Velocity, info, "@__info"));
}

constexpr auto mjcf_table(const Adhesion*) noexcept {
    return de_wrap::table<Adhesion>("Adhesion", MJCF_ACTUATOR_COMMON_FIELDS(Adhesion),
                                    MJCF_FIELD(Adhesion, body, "@body"), MJCF_FIELD(Adhesion, gain, "@gain"),
                                    MJCF_FIELD(Adhesion, info, "@__info"));
}

constexpr auto mjcf_table(const Muscle*) noexcept {
    return de_wrap::table<Muscle>(
        "Muscle", MJCF_ACTUATOR_COMMON_FIELDS(Muscle), MJCF_FIELD(Muscle, timeconst, "@timeconst"),
        MJCF_FIELD(Muscle, tausmooth, "@tausmooth"), MJCF_FIELD(Muscle, range, "@range"),
        MJCF_FIELD(Muscle, force, "@force"), MJCF_FIELD(Muscle, scale, "@scale"), MJCF_FIELD(Muscle, lmin, "@lmin"),
        MJCF_FIELD(Muscle, lmax, "@lmax"), MJCF_FIELD(Muscle, vmax, "@vmax"), MJCF_FIELD(Muscle, fpmax, "@fpmax"),
        MJCF_FIELD(Muscle, fvmax, "@fvmax"), MJCF_FIELD(Muscle, info, "@__info"));
}

constexpr auto mjcf_table(const Cylinder*) noexcept {
    return de_wrap::table<Cylinder>("Cylinder", MJCF_ACTUATOR_COMMON_FIELDS(Cylinder),
                                    MJCF_FIELD(Cylinder, timeconst, "@timeconst"), MJCF_FIELD(Cylinder, area, "@area"),
                                    MJCF_FIELD(Cylinder, diameter, "@diameter"), MJCF_FIELD(Cylinder, bias, "@bias"),
                                    MJCF_FIELD(Cylinder, info, "@__info"));
}

constexpr auto mjcf_table(const Damper*) noexcept {
    return de_wrap::table<Damper>("Damper", MJCF_ACTUATOR_COMMON_FIELDS(Damper), MJCF_FIELD(Damper, kv, "@kv"),
                                  MJCF_FIELD(Damper, info, "@__info"));
}

constexpr auto mjcf_table(const IntVelocity*) noexcept {
    return de_wrap::table<IntVelocity>("IntVelocity", MJCF_ACTUATOR_COMMON_FIELDS(IntVelocity),
                                       MJCF_FIELD(IntVelocity, kp, "@kp"), MJCF_FIELD(IntVelocity, kv, "@kv"),
                                       MJCF_FIELD(IntVelocity, actrange, "@actrange"),
                                       MJCF_FIELD(IntVelocity, inheritrange, "@inheritrange"),
                                       MJCF_FIELD(IntVelocity, info, "@__info"));
}

#undef MJCF_ACTUATOR_COMMON_FIELDS

using ActuatorKinds =
    std::variant<General, Motor, Position, Velocity, Adhesion, Muscle, Cylinder, Damper, IntVelocity>;

/// The element name of each kind, as written in a file.
template <class E>
inline constexpr std::string_view kActuatorElement = "";
// These specialisations have to stand before `Choices<ActuatorKinds>`, which builds its tag list
// from them.
template <>
inline constexpr std::string_view kActuatorElement<General> = "general";
template <>
inline constexpr std::string_view kActuatorElement<Motor> = "motor";
template <>
inline constexpr std::string_view kActuatorElement<Position> = "position";
template <>
inline constexpr std::string_view kActuatorElement<Velocity> = "velocity";
template <>
inline constexpr std::string_view kActuatorElement<Adhesion> = "adhesion";
template <>
inline constexpr std::string_view kActuatorElement<Muscle> = "muscle";
template <>
inline constexpr std::string_view kActuatorElement<Cylinder> = "cylinder";
template <>
inline constexpr std::string_view kActuatorElement<Damper> = "damper";
// Tags are compared exactly, so "intVelocity" in a file is refused as unknown.
template <>
inline constexpr std::string_view kActuatorElement<IntVelocity> = "intvelocity";

/// The shortcut kinds, which `as_general` spells as a general actuator.
template <class E>
concept ActuatorShortcut = requires(const E& element) {
    { element.as_general() } -> std::same_as<General>;
};

/// One element of a section, the record of its kind.
struct ActuatorType : ActuatorKinds {
    using ActuatorKinds::ActuatorKinds;
    // Inherited constructors leave out the base's copy and move constructors, so this one is
    // needed to wrap a finished ActuatorKinds, as `Value<ActuatorType>` does.
    explicit ActuatorType(ActuatorKinds kinds) : ActuatorKinds(std::move(kinds)) {}

    // Elements of different kinds are unequal even when their attributes match.
    bool operator==(const ActuatorType&) const = default;

    /// The element's own class only (actuators take no `childclass`).
    /// Throws `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults);
    /// Throws `ParseError`.
    void validate() const;
    // Empty when no name was written, which differs from a written empty name. Copy the result
    // before replacing the element or growing the list that holds it.
    const std::optional<std::string>& name() const;
    const std::string& info() const;
};

/// One `<actuator>` section: its elements in document order.
struct Actuator {
    // One mixed list, since separate lists per kind would lose the order between, say, a motor and
    // a position.
    std::vector<ActuatorType> elements;

    bool operator==(const Actuator&) const = default;
};

constexpr auto mjcf_table(const Actuator*) noexcept {
    // The key names no tag: each child's own tag selects its record. Without an "@__info" entry,
    // the section itself captures no source location.
    return de_wrap::table<Actuator>("Actuator", MJCF_FIELD(Actuator, elements, "$value"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<DynType> {
    // Keep the count equal to the number of words: a larger one would leave empty entries at the
    // end, which an empty attribute would match.
    static constexpr std::array<std::string_view, 6> words{"none",        "integrator", "filter",
                                                           "filterexact", "muscle",     "user"};
};

template <>
struct Keywords<GainType> {
    static constexpr std::array<std::string_view, 4> words{"fixed", "affine", "muscle", "user"};
};

template <>
struct Keywords<BiasType> {
    // "fixed" is a gain word only, so `biastype="fixed"` fails as an unknown variant.
    static constexpr std::array<std::string_view, 4> words{"none", "affine", "muscle", "user"};
};

template <>
struct Choices<ActuatorKinds> {
    static constexpr std::array<std::string_view, 9> names{
        kActuatorElement<General>, kActuatorElement<Motor>,  kActuatorElement<Position>,
        kActuatorElement<Velocity>, kActuatorElement<Adhesion>, kActuatorElement<Muscle>,
        kActuatorElement<Cylinder>, kActuatorElement<Damper>, kActuatorElement<IntVelocity>};
};

// The generic variant reader matches `std::variant` itself, not a class derived from it, so this
// specialisation forwards to it and wraps the result.
template <>
struct Value<ActuatorType> {
    static std::string_view expected() { return Value<ActuatorKinds>::expected(); }
    // Yields no element: the forwarded call ends in `reader.fail`, naming "$text" as the unknown
    // variant.
    static ActuatorType from_text(Reader& reader, Text text) {
        return ActuatorType(Value<ActuatorKinds>::from_text(reader, text));
    }
    // For `<motor>`, the inner call matches name 1, reads a Motor and returns it in the variant,
    // which is then moved into the wrapper.
    static ActuatorType from_element(Reader& reader, pugi::xml_node element) {
        return ActuatorType(Value<ActuatorKinds>::from_element(reader, element));
    }
};

}  // namespace mjcf::de_wrap
