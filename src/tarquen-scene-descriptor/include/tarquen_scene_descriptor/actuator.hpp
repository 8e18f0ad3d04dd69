#pragma once

// Actuators: how a control value becomes force, and what it drives.

#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_scene_descriptor::actuator {

/// Dynamic model of the activation state.
enum class DynType : std::uint8_t { None_, Integrator, Filter, FilterExact };
constexpr EnumForm<4> tsd_enum_form(const DynType*) { return {"DynType", {"None_", "Integrator", "Filter", "FilterExact"}}; }

enum class GainType : std::uint8_t { Fixed, Affine };
constexpr EnumForm<2> tsd_enum_form(const GainType*) { return {"GainType", {"Fixed", "Affine"}}; }

enum class BiasType : std::uint8_t { None_, Affine };
constexpr EnumForm<2> tsd_enum_form(const BiasType*) { return {"BiasType", {"None_", "Affine"}}; }

/// `Kv`: the damping value is a coefficient; `Dampratio`: a ratio to
/// critical damping.
enum class DampingType : std::uint8_t { Kv, Dampratio };
constexpr EnumForm<2> tsd_enum_form(const DampingType*) { return {"DampingType", {"Kv", "Dampratio"}}; }

/// A general actuator: activation dynamics, gain and bias, each with a
/// parameter list of any length.
struct GeneralParam {
    DynType dyntype = DynType::None_;
    /// Apply the activation one step early.
    bool actearly = false;
    GainType gain = GainType::Fixed;
    BiasType bias = BiasType::None_;
    std::vector<float> dynprm{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> gainprm{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> biasprm = std::vector<float>(10, 0.0f);
    /// Clamp of the activation state.
    std::optional<physics::Range> actrange;

    friend bool operator==(const GeneralParam&, const GeneralParam&) = default;
};
VORRIK_FIELDS(GeneralParam, dyntype, actearly, gain, bias, dynprm, gainprm, biasprm, actrange)
constexpr RecordForm tsd_record_form(const GeneralParam*) { return {.name = "GeneralParam"}; }

/// A position servo.
struct PositionParam {
    float kp = 0.0f;
    float damping_value = 0.0f;
    DampingType damping_type = DampingType::Kv;
    float timeconst = 0.0f;

    friend bool operator==(const PositionParam&, const PositionParam&) = default;
};
VORRIK_FIELDS(PositionParam, kp, damping_value, damping_type, timeconst)
constexpr RecordForm tsd_record_form(const PositionParam*) { return {.name = "PositionParam"}; }

struct ActuatorType {
    struct General {
        GeneralParam value;
        friend bool operator==(const General&, const General&) = default;
    };
    /// The control value is the force.
    struct Motor {
        friend bool operator==(const Motor&, const Motor&) = default;
    };
    struct Position {
        PositionParam value;
        friend bool operator==(const Position&, const Position&) = default;
    };
    /// The velocity gain.
    struct Velocity {
        float value = 0.0f;
        friend bool operator==(const Velocity&, const Velocity&) = default;
    };
    /// The adhesion gain.
    struct Adhesion {
        float value = 0.0f;
        friend bool operator==(const Adhesion&, const Adhesion&) = default;
    };

    std::variant<General, Motor, Position, Velocity, Adhesion> value{Motor{}};

    friend bool operator==(const ActuatorType&, const ActuatorType&) = default;
};
constexpr EnumForm<5> tsd_enum_form(const ActuatorType*) {
    return {"ActuatorType", {"General", "Motor", "Position", "Velocity", "Adhesion"}};
}

/// The driven object, by name.
struct ActuatorTarget {
    /// A six-degree-of-freedom target such as a free joint.
    struct FloatingBase {
        std::string value;
        friend bool operator==(const FloatingBase&, const FloatingBase&) = default;
    };
    struct Joint {
        std::string value;
        friend bool operator==(const Joint&, const Joint&) = default;
    };
    struct Tendon {
        std::string value;
        friend bool operator==(const Tendon&, const Tendon&) = default;
    };
    struct Link {
        std::string value;
        friend bool operator==(const Link&, const Link&) = default;
    };

    std::variant<FloatingBase, Joint, Tendon, Link> value{Joint{}};

    friend bool operator==(const ActuatorTarget&, const ActuatorTarget&) = default;
};
constexpr EnumForm<4> tsd_enum_form(const ActuatorTarget*) {
    return {"ActuatorTarget", {"FloatingBase", "Joint", "Tendon", "Link"}};
}

struct Actuator {
    /// Unique among a world's actuators when present.
    std::optional<std::string> name;
    ActuatorType actuator_type;
    ActuatorTarget target;
    /// Clamp of the control input.
    std::optional<physics::Range> ctrlrange;
    /// Clamp of the output force.
    std::optional<physics::Range> forcerange;
    /// From the scalar output to a 6D generalised force.
    std::array<float, 6> gear{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    friend bool operator==(const Actuator&, const Actuator&) = default;
};
VORRIK_FIELDS(Actuator, name, actuator_type, target, ctrlrange, forcerange, gear)
constexpr RecordForm tsd_record_form(const Actuator*) { return {.name = "Actuator"}; }

}  // namespace tarquen_scene_descriptor::actuator
