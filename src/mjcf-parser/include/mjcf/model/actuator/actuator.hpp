#pragma once

// The `<actuator>` section: its five element kinds, their keywords, the
// filled-in gear and dynamics parameters, class defaults and checks.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/de_wrap/values.hpp"
#include "mjcf/model/others.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mjcf {

class DefaultMap;

enum class DynType : std::uint8_t { None, Integrator, Filter, FilterExact, Muscle, User };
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

#define MJCF_ACTUATOR_COMMON_FIELDS(T)                                                                  \
    MJCF_FIELD(T, name, "@name"), MJCF_FIELD(T, class_, "@class"), MJCF_FIELD(T, group, "@group"),     \
        MJCF_FIELD(T, ctrllimited, "@ctrllimited"), MJCF_FIELD(T, forcelimited, "@forcelimited"),      \
        MJCF_FIELD(T, ctrlrange, "@ctrlrange"), MJCF_FIELD(T, forcerange, "@forcerange"),              \
        MJCF_FIELD(T, gear, "@gear"), MJCF_FIELD(T, joint, "@joint"), MJCF_FIELD(T, tendon, "@tendon")

struct General {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<DynType> dyntype;
    std::optional<GainType> gaintype;
    std::optional<BiasType> biastype;
    std::optional<FloatList> dynprm;
    std::optional<FloatList> gainprm;
    std::optional<FloatList> biasprm;
    std::optional<bool> actearly;
    std::optional<LimitedType> actlimited;
    std::optional<FloatPair> actrange;
    std::string info;

    bool operator==(const General&) const = default;

    /// The gear padded to six values from 1 0 0 0 0 0; six or more whole.
    std::vector<float> gear_or_default() const;
    /// The dynamics parameters padded to eleven from 1 and ten zeros.
    std::vector<float> dynprm_or_default() const;
};

struct Motor {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::string info;

    bool operator==(const Motor&) const = default;
};

struct Position {
    MJCF_ACTUATOR_COMMON_MEMBERS;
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

struct Velocity {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<float> kv;
    std::string info;

    bool operator==(const Velocity&) const = default;
};

struct Adhesion {
    MJCF_ACTUATOR_COMMON_MEMBERS;
    std::optional<std::string> body;
    std::optional<float> gain;
    std::string info;

    bool operator==(const Adhesion&) const = default;
};

#undef MJCF_ACTUATOR_COMMON_MEMBERS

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

#undef MJCF_ACTUATOR_COMMON_FIELDS

using ActuatorKinds = std::variant<General, Motor, Position, Velocity, Adhesion>;

/// One element of a section, the record of its kind.
struct ActuatorType : ActuatorKinds {
    using ActuatorKinds::ActuatorKinds;
    explicit ActuatorType(ActuatorKinds kinds) : ActuatorKinds(std::move(kinds)) {}

    bool operator==(const ActuatorType&) const = default;

    /// The element's own class only (actuators take no `childclass`).
    /// Throws `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults);
    /// Throws `ParseError`.
    void validate() const;
    const std::optional<std::string>& name() const;
    const std::string& info() const;
};

/// One `<actuator>` section: its elements in document order.
struct Actuator {
    std::vector<ActuatorType> elements;

    bool operator==(const Actuator&) const = default;
};

constexpr auto mjcf_table(const Actuator*) noexcept {
    return de_wrap::table<Actuator>("Actuator", MJCF_FIELD(Actuator, elements, "$value"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<DynType> {
    static constexpr std::array<std::string_view, 6> words{"none",        "integrator", "filter",
                                                           "filterexact", "muscle",     "user"};
};

template <>
struct Keywords<GainType> {
    static constexpr std::array<std::string_view, 4> words{"fixed", "affine", "muscle", "user"};
};

template <>
struct Keywords<BiasType> {
    static constexpr std::array<std::string_view, 4> words{"none", "affine", "muscle", "user"};
};

template <>
struct Choices<ActuatorKinds> {
    static constexpr std::array<std::string_view, 5> names{"general", "motor", "position", "velocity", "adhesion"};
};

template <>
struct Value<ActuatorType> {
    static std::string_view expected() { return Value<ActuatorKinds>::expected(); }
    static ActuatorType from_text(Reader& reader, Text text) {
        return ActuatorType(Value<ActuatorKinds>::from_text(reader, text));
    }
    static ActuatorType from_element(Reader& reader, pugi::xml_node element) {
        return ActuatorType(Value<ActuatorKinds>::from_element(reader, element));
    }
};

}  // namespace mjcf::de_wrap
